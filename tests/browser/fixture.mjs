// A small voice with one item for each thing the report must show: a
// refused format, a missing file, a clipped clip, a very quiet clip, long
// leading silence, a clip under 100 ms, a shadowed name, names and a
// file name that are HTML, and a name with a tab, UTF-8 and a backslash
// before "x41" in it. Its clips are written here as WAV files; the
// catalogue is built by `adlib make-catalog`.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

export function wav(samples, rate = 16000) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v))), i * 2));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// Voiced syllables: harmonics of a gliding pitch under a syllable envelope,
// `seconds` long, peaking near `peak` (full scale is 32768).
export function syllables(seconds, peak, { rate = 16000, count = 3, seed = 1 } = {}) {
  const n = Math.round(seconds * rate);
  const out = new Float64Array(n);
  let phase = 0;
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const f0 = 120 + 30 * Math.sin(2 * Math.PI * 0.7 * t + seed);
    phase += 2 * Math.PI * f0 / rate;
    let v = 0;
    for (let h = 1; h <= 12; h++) v += Math.sin(h * phase) / h * (h % 3 === 0 ? 1.6 : 1);
    const syllable = Math.max(0, Math.sin(Math.PI * count * t / seconds));
    out[i] = v * syllable * syllable;
  }
  let max = 0;
  for (const v of out) max = Math.max(max, Math.abs(v));
  return Array.from(out, (v) => (max ? v / max * peak : 0));
}

const silence = (seconds) => new Array(Math.round(seconds * 16000)).fill(0);

// What each item must show: its status and a part of each reason.
export const fixtureItems = [
  { id: 1, name: 'good', file: 'good.wav', status: 'ok', reasons: [] },
  { id: 2, name: 'refused', file: 'refused.wav', status: 'failed',
    reasons: ['ADLIB_ERR_UNSUPPORTED_FORMAT', '44100 Hz 16-bit PCM'] },
  { id: 3, name: 'missing', file: 'sub\\missing.wav', status: 'failed', reasons: ['ADLIB_ERR_OPEN_FAILED'] },
  { id: 4, name: 'clipped', file: 'clipped.wav', status: 'warning', reasons: ['clipped: peak at full scale'] },
  { id: 5, name: 'quiet', file: 'quiet.wav', status: 'warning', reasons: ["below the voice's median"] },
  { id: 6, name: 'GOOD', file: 'good2.wav', status: 'warning',
    reasons: ["its name is item 0's too, so @good reaches only item 0"] },
  { id: 7, name: '<script>alert(1)</script>', file: 'hostile.wav', status: 'ok', reasons: [] },
  { id: 8, name: '"onmouseover=alert(1) x="', file: '<img src=x onerror=alert(1)>.wav', status: 'ok', reasons: [] },
  { id: 9, name: 'padded', file: 'padded.wav', status: 'warning', reasons: ['leading silence of 71'] },
  { id: 10, name: 'blip', file: 'blip.wav', status: 'warning', reasons: ['only 60 ms long'] },
  // A tab and UTF-8 in a name, written \xNN in the listing as the tool shows them.
  { id: 11, name: 'tab\\x09caf\\xC3\\xA9\\x5Cx41', file: 'tab.wav', status: 'ok', reasons: [] },
];

export function makeFixtureVoice(dir, tool) {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(join(dir, 'sub'), { recursive: true });
  const speech = (seed) => syllables(0.9, 16000, { seed });
  const clips = {
    'good.wav': wav(speech(1)),
    'refused.wav': wav(syllables(0.5, 12000, { rate: 44100 }), 44100),
    'clipped.wav': wav(syllables(0.8, 60000, { seed: 2 })),
    'quiet.wav': wav(syllables(0.9, 400, { seed: 3 })),
    'good2.wav': wav(speech(4)),
    'hostile.wav': wav(speech(5)),
    '<img src=x onerror=alert(1)>.wav': wav(speech(6)),
    'padded.wav': wav([...silence(0.7), ...speech(7)]),
    'blip.wav': wav(syllables(0.06, 14000, { count: 1 })),
    'tab.wav': wav(speech(8)),
  };
  for (const [name, bytes] of Object.entries(clips)) writeFileSync(join(dir, name), bytes);
  const listing = fixtureItems.map((item) => `${item.id}\t${item.name}\t${item.file}\n`).join('');
  writeFileSync(join(dir, 'listing.tsv'), listing);
  // make-catalog warns of the shadowed name, as it should; that is not news here.
  execFileSync(tool, ['make-catalog', join(dir, 'listing.tsv'), '-o', join(dir, 'audiocfg.dat'), '--force'], { stdio: 'pipe' });
}
