// Writes a voice of N clips of voiced syllables, 16 kHz 16-bit PCM, each
// 2 to 5 s long as a real voice's prompts are (or MIN to MAX seconds), in
// folders of 500, and its listing for `adlib make-catalog`:
//   node bench/make_report_voice.mjs DIR N [MIN MAX]
// 48 distinct clips are written once and the others are hard links to
// them (a copy where the file system has no links), so a large voice costs
// little disk; every file is still loaded and measured on its own.
import { copyFileSync, linkSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { syllables, wav } from '../tests/browser/fixture.mjs';

const [dir, countText, minText = '2', maxText = '5'] = process.argv.slice(2);
const count = Number(countText);
const [min, max] = [Number(minText), Number(maxText)];
if (!dir || !(count > 0 && count <= 65535) || !(min > 0 && max >= min)) {
  console.error('usage: make_report_voice.mjs DIR N [MIN MAX] (N from 1 to 65535, seconds)');
  process.exit(2);
}

const distinct = 48;
mkdirSync(join(dir, 'clips'), { recursive: true });
const clips = [];
for (let k = 0; k < distinct; k++) {
  const seconds = min + (max - min) * k / (distinct - 1);
  const silence = new Array(Math.round(0.05 * 16000)).fill(0);
  const file = join(dir, 'clips', `c${k}.wav`);
  writeFileSync(file, wav([...silence, ...syllables(seconds - 0.1, 8000 + 350 * k, { seed: k, count: 2 + (k % 5) }), ...silence]));
  clips.push(file);
}

const lines = [];
for (let i = 0; i < count; i++) {
  const folder = `f${String(Math.floor(i / 500)).padStart(3, '0')}`;
  const name = `w${String(i).padStart(5, '0')}`;
  mkdirSync(join(dir, folder), { recursive: true });
  const from = clips[(i * 7) % distinct];
  const to = join(dir, folder, `${name}.wav`);
  try { linkSync(from, to); } catch { copyFileSync(from, to); }
  lines.push(`${i + 1}\t${name}\t${folder}\\${name}.wav\n`);
}
writeFileSync(join(dir, 'listing.tsv'), lines.join(''));
