import type { JSX } from 'preact';
import { useState } from 'preact/hooks';
import { DEFAULT_PEN } from '../../lib/drawing-reducer';
import { client } from '../../runtime/client';
import { useLanguage } from '../../runtime/hooks';
import type { DrawingPen } from '../../runtime/types';
import { Icon } from '../../ui/Icon';
import '../../styles/tools-pages.css';

type Language = 'en' | 'zh' | 'zh-TW';

interface Texts {
  /// The exit button's name, and its visible label in two lines that fit beside the other buttons.
  exit: { name: string; lines: [string, string] };
  undo: string;
  colours: string;
  widths: string;
  colour_names: Record<string, string>;
  width_names: [string, string, string];
}

const TEXTS: Record<Language, Texts> = {
  en: {
    exit: { name: 'Clear and Exit', lines: ['Clear &', 'Exit'] },
    undo: 'Undo last stroke',
    colours: 'Pen colour',
    widths: 'Line width',
    colour_names: { gradient: 'Blue to violet', '#facc15': 'Yellow', '#ef4444': 'Red', '#22c55e': 'Green' },
    width_names: ['Thin', 'Medium', 'Thick'],
  },
  zh: {
    exit: { name: '清除并退出', lines: ['清除并', '退出'] },
    undo: '撤销上一笔',
    colours: '笔的颜色',
    widths: '线条粗细',
    colour_names: { gradient: '蓝紫渐变', '#facc15': '黄色', '#ef4444': '红色', '#22c55e': '绿色' },
    width_names: ['细', '中', '粗'],
  },
  'zh-TW': {
    exit: { name: '清除並退出', lines: ['清除並', '退出'] },
    undo: '復原上一筆',
    colours: '筆的顏色',
    widths: '線條粗細',
    colour_names: { gradient: '藍紫漸層', '#facc15': '黃色', '#ef4444': '紅色', '#22c55e': '綠色' },
    width_names: ['細', '中', '粗'],
  },
};

/// The pen colours, the default ink first.
export const PEN_COLOURS: readonly string[] = ['gradient', '#facc15', '#ef4444', '#22c55e'];
/// Thin, medium (the default ink's width) and thick.
export const PEN_WIDTHS: readonly number[] = [2.5, DEFAULT_PEN.width, 9];

function swatch_style(colour: string) {
  return { background: colour === 'gradient' ? 'linear-gradient(135deg, #38bdf8, #818cf8 55%, #c084fc)' : colour };
}

/// One group of radio buttons, each showing its `mark`.
function Choices<T extends string | number>(props: {
  label: string;
  options: readonly T[];
  chosen: T;
  name: (option: T) => string;
  choose: (option: T) => void;
  mark: (option: T) => JSX.Element;
}) {
  return (
    <div class="toolbar-group" role="radiogroup" aria-label={props.label}>
      {props.options.map((option) => (
        <button
          key={option}
          type="button"
          role="radio"
          aria-checked={props.chosen === option}
          class="toolbar-choice"
          aria-label={props.name(option)}
          title={props.name(option)}
          onClick={() => props.choose(option)}
        >
          {props.mark(option)}
        </button>
      ))}
    </div>
  );
}

/// The drawing mode's floating toolbar: the pen for the next strokes, undo of the last stroke, and clear and exit.
/// It never takes the keyboard focus (the window does not accept it), so everything is a click.
export function ToolbarPage() {
  const [language] = useLanguage('en');
  const texts = TEXTS[language as Language] ?? TEXTS.en;
  const [pen, set_pen] = useState<DrawingPen>(DEFAULT_PEN);
  const choose = (next: DrawingPen) => {
    set_pen(next);
    void client().setDrawingPen(next.colour, next.width).catch(() => undefined);
  };
  return (
    <div class="toolbar-page">
      <Choices
        label={texts.colours}
        options={PEN_COLOURS}
        chosen={pen.colour}
        name={(colour) => texts.colour_names[colour] ?? colour}
        choose={(colour) => choose({ ...pen, colour })}
        mark={(colour) => <span class="toolbar-swatch" style={swatch_style(colour)} />}
      />
      <Choices
        label={texts.widths}
        options={PEN_WIDTHS}
        chosen={pen.width}
        name={(width) => texts.width_names[PEN_WIDTHS.indexOf(width)] ?? String(width)}
        choose={(width) => choose({ ...pen, width })}
        mark={(width) => <span class="toolbar-line" style={{ height: `${width}px` }} />}
      />
      <button
        type="button"
        class="toolbar-button toolbar-undo"
        aria-label={texts.undo}
        title={texts.undo}
        onClick={() => void client().undoScreenDrawing().catch(() => undefined)}
      >
        <Icon name="arrow-go-back-line" />
      </button>
      <button
        type="button"
        class="toolbar-button toolbar-exit"
        aria-label={texts.exit.name}
        title={texts.exit.name}
        onClick={() => void client().stopScreenDrawing().catch(() => undefined)}
      >
        <Icon name="delete-bin-line" />
        <span class="toolbar-label" aria-hidden="true">
          <span>{texts.exit.lines[0]}</span>
          <span>{texts.exit.lines[1]}</span>
        </span>
      </button>
    </div>
  );
}
