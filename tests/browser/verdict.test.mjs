// The verdict on each take as the report shows it, in Debian's Chromium:
// a voice built as the docs advise (--trim --loudness -20) from planted
// takes (a clean one, a clipped one, one recorded 45 dB too quietly over
// hiss, one with 3 s of room tone before the speech), its clean take then
// replaced by the clipped recording with `add --replace`. What the build
// found about each recording is the item's status, its reasons, the flag
// summary, the "flagged" filter, the re-record export's flags, and the
// detail view, where the noise floor is a line on the waveform.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

import { syllables, wav } from './fixture.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.ADLIB_TOOL;
const out = resolve(process.env.ADLIB_BROWSER_OUT || join(here, 'out'));
const chromiumPath = process.env.ADLIB_CHROMIUM || '/usr/bin/chromium';
if (!tool) throw new Error('set ADLIB_TOOL to the built adlib executable');

// White noise at `dbfs` RMS from a fixed seed (a small LCG and Box-Muller).
function hiss(seconds, dbfs, seed) {
  let state = seed >>> 0;
  const next = () => ((state = (Math.imul(state, 1664525) + 1013904223) >>> 0) + 1) / 4294967297;
  const sigma = 32768 * Math.pow(10, dbfs / 20);
  return Array.from({ length: Math.round(seconds * 16000) },
    () => sigma * Math.sqrt(-2 * Math.log(next())) * Math.cos(2 * Math.PI * next()));
}
const mixed = (a, b) => a.map((v, i) => v + (b[i] || 0));
const speech = (peak, seed) => [...new Array(4800).fill(0), ...syllables(1.6, peak, { count: 5, seed }), ...new Array(4800).fill(0)];

// The takes, what the build must find in each, and the words of it.
const takes = [
  { name: 'clean', samples: mixed(speech(16000, 1), hiss(2.2, -90, 1)), kinds: [] },
  { name: 'clipped', samples: speech(16000, 2).map((v) => v * 8), kinds: ['source-clipping'], words: /the recording is clipped/ },
  { name: 'quiet', samples: mixed(speech(90, 3), hiss(2.2, -80, 3)), kinds: ['large-gain', 'noise'],
    words: /a loudness gain of \+\d+\.\d dB.*noise floor at -\d+\.\d dBFS, \d+\.\d dB below the speech/ },
  { name: 'roomtone', samples: mixed([...new Array(48000).fill(0), ...speech(16000, 4)], hiss(5.2, -47, 4)),
    kinds: ['noise'], words: /noise floor at -\d+\.\d dBFS, \d+\.\d dB below the speech/ },
];

let browser;
const voice = join(out, 'verdict-voice');
const takesFolder = join(out, 'verdict-takes');

before(async () => {
  rmSync(voice, { recursive: true, force: true });
  rmSync(takesFolder, { recursive: true, force: true });
  mkdirSync(takesFolder, { recursive: true });
  for (const take of takes) writeFileSync(join(takesFolder, take.name + '.wav'), wav(take.samples));
  writeFileSync(join(takesFolder, 'voice.manifest'), takes.map((t, i) => `${i + 1}\t${t.name}\t${t.name}.wav\n`).join(''));
  const built = execFileSync(tool, ['build', join(takesFolder, 'voice.manifest'), '-o', voice, '--trim', '--loudness', '-20'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  assert.match(built, /4 items: 1 ok, 3 with warnings, 0 failed\n$/);
  // The clipped recording over the clean take.
  const added = execFileSync(tool, ['add', voice, '--id', '1', '--name', 'clean', join(takesFolder, 'clipped.wav'),
    '--replace', '--trim', '--loudness', '-20'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  assert.match(added, /4 items: 0 ok, 4 with warnings, 0 failed\n$/);
  takes[0] = { ...takes[1], name: 'clean' };
  browser = await chromium.launch({ executablePath: chromiumPath, args: ['--disable-gpu', '--no-first-run'] });
});

after(async () => { if (browser) await browser.close(); });

test('each take\'s findings are its status, reasons, flags, filter and export, and the detail view draws the floor', async () => {
  const file = join(out, 'verdict-report.html');
  execFileSync(tool, ['report', voice, '-o', file, '--force'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(pathToFileURL(file).href);
  await page.waitForSelector('body[data-ready="true"]');

  const rows = await page.$$eval('#rows .row', (list) => list.map((row) => ({
    index: Number(row.dataset.index), status: row.dataset.status,
    reasons: row.querySelector('[data-col="status"]').textContent })));
  rows.sort((a, b) => a.index - b.index);
  assert.equal(rows.length, takes.length);
  takes.forEach((take, i) => {
    assert.equal(rows[i].status, 'warning', take.name);
    assert.match(rows[i].reasons, take.words, take.name);
  });
  const data = JSON.parse(await page.textContent('#adlib-report'));
  assert.deepEqual(data.summary.flags, { 'source-clipping': 2, 'large-gain': 1, noise: 2 });
  const summary = await page.textContent('.summary');
  assert.match(summary, /2 \u00d7 recording clipped/);
  assert.match(summary, /2 \u00d7 noise floor less than 30 dB below the speech/);
  assert.match(summary, /0 ok/);
  await page.evaluate(() => { document.querySelector('.summary details').open = true; });
  await page.screenshot({ path: join(out, 'verdict-summary.png') });

  // "flagged" keeps every take; "ok" none.
  for (const [status, count] of [['flagged', 4], ['ok', 0], ['warning', 4]]) {
    await page.selectOption('#status-filter', status);
    assert.equal(await page.$$eval('#rows .row', (list) => list.length), count, status);
  }
  await page.selectOption('#status-filter', 'all');

  // The re-record list names each take's kinds.
  const tsv = await page.evaluate(() => {
    const items = JSON.parse(document.getElementById('adlib-report').textContent).items;
    const marks = {};
    items.forEach((item) => { marks[item.index] = { mark: 'rerecord', note: '' }; });
    return AdlibModules.get('core').reviewTsv(items, marks, 'rerecord');
  });
  const flagsColumn = tsv.trim().split('\n').slice(1).map((line) => line.split('\t')[7]);
  assert.deepEqual(flagsColumn, takes.map((take) => take.kinds.join(',')));

  // The detail view: every finding listed, no "no finding" beside them,
  // and the room tone's floor drawn and stated.
  for (const [index, take] of takes.entries()) {
    await page.click(`#rows .row[data-index="${index}"]`);
    await page.waitForSelector('#detail:not([hidden])');
    const listed = await page.$$eval('#detail-findings li', (items) => items.map((li) => li.textContent));
    assert.ok(!listed.includes('no finding'), `${take.name}: ${listed}`);
    assert.deepEqual(listed.map((text) => text.split(':')[0]), take.kinds, take.name);
    const facts = await page.textContent('#detail-facts');
    if (take.name === 'clipped') assert.match(facts, /recording clipped\s*yes/);
    if (take.name === 'roomtone') {
      assert.match(facts, /noise floor\s*-\d+\.\d dBFS, \d+\.\d dB below the speech/);
      // The floor's line and label are in the warning colour.
      const warned = await page.$eval('#detail-wave', (canvas) => {
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let count = 0;
        for (let i = 0; i < pixels.length; i += 4)
          if (Math.abs(pixels[i] - 161) < 30 && Math.abs(pixels[i + 1] - 92) < 30 && pixels[i + 2] < 40) count++;
        return count;
      });
      assert.ok(warned > 200, `the floor's line is not drawn (${warned} pixels)`);
      await page.screenshot({ path: join(out, 'verdict-detail.png') });
    }
    await page.click('#detail-close');
    await page.waitForSelector('#detail', { state: 'hidden' });
  }
  assert.deepEqual(problems, []);
  await context.close();
});
