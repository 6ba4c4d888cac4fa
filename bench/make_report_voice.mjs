// Writes a voice of N short clips (0.25 to 0.75 s of voiced syllables,
// 16 kHz 16-bit PCM, in folders of 500) and its listing for
// `adlib make-catalog`: node bench/make_report_voice.mjs DIR N
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { syllables, wav } from '../tests/browser/fixture.mjs';

const [dir, countText] = process.argv.slice(2);
const count = Number(countText);
if (!dir || !(count > 0 && count <= 65535)) {
  console.error('usage: make_report_voice.mjs DIR N (N from 1 to 65535)');
  process.exit(2);
}

// 24 distinct clips, reused: the files differ in name, not all in content.
const clips = [];
for (let k = 0; k < 24; k++) {
  const seconds = 0.25 + 0.5 * k / 23;
  const silence = new Array(Math.round(0.02 * 16000)).fill(0);
  clips.push(wav([...silence, ...syllables(seconds, 8000 + 700 * k, { seed: k, count: 1 + (k % 4) }), ...silence]));
}

const lines = [];
for (let i = 0; i < count; i++) {
  const folder = `f${String(Math.floor(i / 500)).padStart(2, '0')}`;
  const name = `w${String(i).padStart(5, '0')}`;
  mkdirSync(join(dir, folder), { recursive: true });
  writeFileSync(join(dir, folder, `${name}.wav`), clips[(i * 7) % clips.length]);
  lines.push(`${i + 1}\t${name}\t${folder}\\${name}.wav\n`);
}
writeFileSync(join(dir, 'listing.tsv'), lines.join(''));
