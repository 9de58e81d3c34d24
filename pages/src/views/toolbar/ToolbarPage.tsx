import { client } from '../../runtime/client';
import { use_language } from '../../runtime/hooks';
import { Icon } from '../../ui/Icon';
import '../../styles/tools-pages.css';

const BUTTON_LABELS: Record<string, string> = { en: 'Clear and Exit', zh: '清除并退出', 'zh-TW': '清除並退出' };

export function ToolbarPage() {
  const [language] = use_language('en');
  const label = BUTTON_LABELS[language] ?? BUTTON_LABELS.en!;
  return (
    <div class="toolbar-page">
      <button
        type="button"
        class="toolbar-button"
        aria-label={label}
        title={label}
        onClick={() => void client().stopScreenDrawing().catch(() => undefined)}
      >
        <Icon name="delete-bin-line" />
      </button>
    </div>
  );
}
