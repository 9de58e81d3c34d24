// Subsets the Remix Icon font to the glyphs the pages use, so the bundle ships a few kilobytes instead of the
// whole font. Writes src/generated/icons.woff2 and src/generated/icon-codepoints.json (name -> code point).
import { readFile, writeFile, mkdir } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import subsetFont from 'subset-font';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const require = createRequire(import.meta.url);
const fontDir = path.dirname(require.resolve('remixicon/fonts/remixicon.css'));

const names = JSON.parse(await readFile(path.join(root, 'src/ui/icon-names.json'), 'utf8'));
const css = await readFile(path.join(fontDir, 'remixicon.css'), 'utf8');
const codepoints = {};
for (const name of names) {
  const match = new RegExp(`\\.ri-${name.replace(/[-]/g, '\\-')}:before\\s*\\{\\s*content:\\s*"\\\\([0-9a-f]+)"`).exec(css);
  if (!match) throw new Error(`remixicon has no icon named ${name}`);
  codepoints[name] = parseInt(match[1], 16);
}

const font = await readFile(path.join(fontDir, 'remixicon.ttf'));
const text = Object.values(codepoints).map((cp) => String.fromCodePoint(cp)).join('');
const woff2 = await subsetFont(font, text, { targetFormat: 'woff2' });

const out = path.join(root, 'src/generated');
await mkdir(out, { recursive: true });
await writeFile(path.join(out, 'icons.woff2'), woff2);
await writeFile(path.join(out, 'icon-codepoints.json'), JSON.stringify(codepoints, null, 2) + '\n');
