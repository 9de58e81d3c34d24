// Writes tests/browser/fixtures/config.json: a configuration as the desktop application stores it on Linux
// (the three presets with their raw strokes, an application binding and a disabled URL binding).
import { writeFile } from 'node:fs/promises';

const range = (n, f) => Array.from({ length: n }, (_, k) => f(k));
const back = range(16, (k) => ({ x: 200 - 150 * (k / 15), y: 100 + 3 * Math.sin(Math.PI * (k / 15)) }));
const forward = range(16, (k) => ({ x: 50 + 150 * (k / 15), y: 100 + 3 * Math.sin(Math.PI * (k / 15)) }));
const v = [
  ...range(10, (k) => ({ x: 50 + 52 * (k / 9), y: 120 + 62 * (k / 9) })),
  { x: 104.375, y: 188.625 }, { x: 107.5, y: 192.5 }, { x: 111.375, y: 193.625 },
  ...range(19, (i) => ({ x: 116 + 114 * ((i + 1) / 19), y: 192 - 132 * ((i + 1) / 19) })),
];
const circle = range(40, (k) => ({ x: 150 + 80 * Math.cos((2 * Math.PI * k) / 39), y: 150 + 80 * Math.sin((2 * Math.PI * k) / 39) }));
const zigzag = [{ x: 40, y: 40 }, { x: 200, y: 40 }, { x: 40, y: 200 }, { x: 200, y: 200 }];

const template = (rawPoints) => ({ rawPoints, normalizedPoints: [] });
const config = {
  language: 'en',
  appearance: 'auto',
  trigger: { mouseButton: 'right', modifiers: [], minimumDistance: 12.0, matchThreshold: 0.75, showTrail: true },
  bindings: [
    { id: '0f8fad5b-d9cb-469f-a165-70867728950e', name: 'Back (Swipe Left)', template: template(back), action: { type: 'sendShortcut', shortcut: 'Alt+Left' }, enabled: true, color: '#6366f1' },
    { id: '7c9e6679-7425-40de-944b-e07fc1f90ae7', name: 'Forward (Swipe Right)', template: template(forward), action: { type: 'sendShortcut', shortcut: 'Alt+Right' }, enabled: true, color: '#3b82f6' },
    { id: 'c56a4180-65aa-42ec-a945-5fd21dec0538', name: 'V Gesture (New Tab)', template: template(v), action: { type: 'sendShortcut', shortcut: 'Ctrl+T' }, enabled: true, color: '#ec4899' },
    { id: '9b2f5c1e-3d4a-4e6f-8a7b-1c2d3e4f5a6b', name: 'Open Files', template: template(circle), action: { type: 'openApplication', path: '/usr/share/applications/org.gnome.Nautilus.desktop' }, enabled: true, color: '#10b981' },
    { id: 'e4d909c2-90d0-4b8f-9c5a-2f1e3d4c5b6a', name: 'Docs', template: template(zigzag), action: { type: 'openUrl', url: 'https://docs.example.org/start' }, enabled: false, color: '#3b82f6' },
  ],
  tools: {
    scratchpad: { shortcut: 'Ctrl+Shift+Space', width: 550.0, height: 200.0 },
    screenCorners: { enabled: false, radius: 18.0 },
    screenDrawing: { mouseButton: 'right', modifiers: ['shift'] },
  },
  inputControl: { excludedApplicationPaths: ['/usr/share/applications/org.gnome.Terminal.desktop'] },
};
await writeFile(new URL('../tests/browser/fixtures/config.json', import.meta.url), JSON.stringify(config, null, 2));
