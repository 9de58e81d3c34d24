import { client } from '../../runtime/client';
import { useLanguage } from '../../runtime/hooks';
import { Icon } from '../../ui/Icon';
import '../../styles/tools-pages.css';

/// The button's name, and its visible label in two lines that fit the small toolbar window.
const LABELS: Record<string, { name: string; lines: [string, string] }> = {
  en: { name: 'Clear and Exit', lines: ['Clear &', 'Exit'] },
  zh: { name: '清除并退出', lines: ['清除并', '退出'] },
  'zh-TW': { name: '清除並退出', lines: ['清除並', '退出'] },
};

export function ToolbarPage() {
  const [language] = useLanguage('en');
  const label = LABELS[language] ?? LABELS.en!;
  return (
    <div class="toolbar-page">
      <button
        type="button"
        class="toolbar-button"
        aria-label={label.name}
        title={label.name}
        onClick={() => void client().stopScreenDrawing().catch(() => undefined)}
      >
        <Icon name="delete-bin-line" />
        <span class="toolbar-label" aria-hidden="true">
          <span>{label.lines[0]}</span>
          <span>{label.lines[1]}</span>
        </span>
      </button>
    </div>
  );
}
