// Reviewing a voice in the report, in Debian's headless Chromium: by
// keyboard alone, marks that last and travel (storage, the re-record list),
// the engine's view, printing, and a narrow window. Needs ADLIB_TOOL and
// ADLIB_BROWSER_OUT as report.test.mjs does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

import { makeFixtureVoice } from './fixture.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.ADLIB_TOOL;
const out = resolve(process.env.ADLIB_BROWSER_OUT || join(here, 'out'));
const exampleVoice = resolve(here, '../../examples/voice');
const exampleManifest = resolve(here, '../../examples/recordings/voice.manifest');
if (!tool) throw new Error('set ADLIB_TOOL to the built adlib executable');

let browser;

function report(voice, name, ...options) {
  const file = join(out, name);
  execFileSync(tool, ['report', voice, '-o', file, '--force', ...options], { stdio: ['ignore', 'pipe', 'inherit'] });
  return file;
}

function listing(voice) {
  return execFileSync(tool, ['list', voice, '--format', 'tsv'], { encoding: 'utf8' })
    .split('\n').filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
}

async function open(file, context) {
  const page = await context.newPage();
  const problems = [];
  page.on('request', (request) => { if (!/^(file|data|blob):/.test(request.url())) problems.push(`request: ${request.url()}`); });
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('dialog', (dialog) => { problems.push(`dialog: ${dialog.message()}`); dialog.dismiss(); });
  await page.goto(pathToFileURL(file).href);
  await page.waitForSelector('body[data-ready="true"]');
  return { page, problems };
}

async function newContext(viewport = { width: 1400, height: 900 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  await context.route('**/*', (route) => (/^(file|data|blob):/.test(route.request().url()) ? route.continue() : route.abort()));
  return context;
}

const focusedIndex = (page) => page.evaluate(() => {
  const row = document.activeElement.closest('#rows .row');
  return row ? Number(row.dataset.index) : null;
});
const keys = async (page, ...pressed) => { for (const key of pressed) await page.keyboard.press(key); };
const player = (page) => page.$eval('#player', (audio) => ({
  paused: audio.paused, time: audio.currentTime, index: Number(audio.dataset.index), rate: audio.playbackRate,
  pitch: audio.preservesPitch,
}));

async function exported(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), (async () => {
    await page.focus(button);
    await page.keyboard.press('Enter');
  })()]);
  return { name: download.suggestedFilename(), text: readFileSync(await download.path(), 'utf8') };
}

const tsvRows = (text) => text.replace(/\n$/, '').split('\n').map((line) => line.split('\t'));

before(async () => {
  mkdirSync(out, { recursive: true });
  browser = await chromium.launch({ executablePath: process.env.ADLIB_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run', '--autoplay-policy=no-user-gesture-required'] });
});
after(async () => { if (browser) await browser.close(); });

test('keyboard-only review of the example voice: play, mark two with notes, approve one, export, reload', async () => {
  const file = report(exampleVoice, 'review-report.html');
  const context = await newContext();
  const { page, problems } = await open(file, context);
  await page.evaluate(() => { for (const audio of document.querySelectorAll('audio')) audio.muted = true; });

  await keys(page, 'j');
  assert.equal(await focusedIndex(page), 0, 'the first key brings the keyboard to the first row');
  await keys(page, ' ');
  await page.waitForFunction(() => document.getElementById('player').currentTime > 0.05);
  assert.equal((await player(page)).index, 0);
  assert.equal(await focusedIndex(page), 0, 'playing keeps the focus where it was');
  await keys(page, ' ');
  assert.ok((await player(page)).paused);

  // Item 1: to re-record, with a note typed into the field that r opens.
  await keys(page, 'j', 'r');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'note-input');
  await page.keyboard.type('breath before "goodbye"');
  await keys(page, 'Enter');
  assert.equal(await focusedIndex(page), 1, 'Enter keeps the note and gives the row the keyboard back');

  // Item 3 in the detail view: Space plays and pauses and closes nothing.
  await keys(page, 'ArrowDown', 'j', 'Enter');
  await page.waitForSelector('#detail:not([hidden])');
  assert.equal(await page.textContent('#detail-title'), 'sorry');
  await page.selectOption('#speed', '1.5');
  await page.focus('#detail-box');
  await keys(page, ' ');
  await page.waitForFunction(() => Number(document.getElementById('detail-wave-head').dataset.time) > 0.05);
  const playing = await player(page);
  assert.deepEqual([playing.paused, playing.index, playing.rate, playing.pitch], [false, 3, 1.5, true]);
  await keys(page, ' ');
  assert.ok(await page.isVisible('#detail'), 'Space did not close the detail view');
  assert.ok((await player(page)).paused);
  for (let i = 0; i < 14; i++) {
    await keys(page, i % 5 === 4 ? 'Shift+Tab' : 'Tab');
    assert.ok(await page.evaluate(() => document.getElementById('detail-box').contains(document.activeElement)),
      'Tab stays inside the detail view');
  }
  await page.focus('#detail-box');
  await keys(page, 'r');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'detail-note');
  await page.keyboard.type('clipped ending');
  await keys(page, 'Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'detail-box');
  assert.equal(await page.textContent('#detail-mark'), 're-record: clipped ending');
  await page.screenshot({ path: join(out, 'review-detail.png') });
  await keys(page, 'Escape');
  assert.ok(await page.isHidden('#detail'));
  assert.equal(await focusedIndex(page), 3, 'closing the detail view gives its row the keyboard');

  await keys(page, 'j', 'a');
  await keys(page, '?');
  assert.ok(await page.isVisible('#help'));
  assert.match(await page.textContent('#help'), /mark for re-recording/);
  await keys(page, 'Escape');
  assert.ok(await page.isHidden('#help'));
  assert.equal(await page.textContent('#progress'), '3 of 7 reviewed: 1 approved, 2 to re-record');
  await page.screenshot({ path: join(out, 'review-list.png') });

  const list = listing(exampleVoice);
  const expected = [
    [1, 'rerecord', 'breath before "goodbye"'],
    [3, 'rerecord', 'clipped ending'],
    [4, 'approved', ''],
  ].map(([index, mark, note]) => [...list[index], '', '', mark, note, '']);
  const columns = ['id', 'name', 'fileName', 'text', 'source', 'mark', 'note', 'flags'];
  // The list for the voice actor: only what is to be recorded again.
  const tsv = await exported(page, '#export-rerecord');
  assert.equal(tsv.name, 'voice-rerecord.tsv');
  assert.deepEqual(tsvRows(tsv.text), [columns, ...expected.filter((row) => row[5] === 'rerecord')]);
  // The review: every mark, in the same columns.
  const review = await exported(page, '#export-review');
  assert.equal(review.name, 'voice-review.tsv');
  assert.deepEqual(tsvRows(review.text), [columns, ...expected]);

  // The table as shown: filtered to the marked for re-recording.
  await page.selectOption('#status-filter', 'rerecord');
  const csv = await exported(page, '#export-table');
  assert.equal(csv.name, 'voice-table.csv');
  const csvLines = csv.text.trimEnd().split('\r\n');
  assert.equal(csvLines.length, 3);
  assert.match(csvLines[1], /^1,2,goodbye,goodbye\.wav,/);
  assert.match(csvLines[2], /,"breath before ""goodbye"""$|,clipped ending$/);

  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.textContent('#progress'), '3 of 7 reviewed: 1 approved, 2 to re-record');
  assert.deepEqual(await page.$$eval('#rows .row[data-mark]', (rows) => rows.map((r) => [Number(r.dataset.index), r.dataset.mark])),
    [[1, 'rerecord'], [3, 'rerecord'], [4, 'approved']]);
  const stored = await page.evaluate(() => Object.values(JSON.parse(localStorage.getItem(localStorage.key(0))).marks));
  assert.deepEqual(stored.map((entry) => Object.keys(entry).sort()), [['mark', 'note'], ['mark', 'note'], ['mark', 'note']],
    'storage holds marks and notes only');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a clip whose content changed drops its mark; the others keep theirs', async () => {
  const voice = join(out, 'changing-voice');
  cpSync(exampleVoice, voice, { recursive: true });
  const file = report(voice, 'changing-report.html');
  const context = await newContext();
  let { page, problems } = await open(file, context);
  await keys(page, 'j', 'a', 'j', 'a');
  assert.equal(await page.textContent('#progress'), '2 of 7 reviewed: 2 approved, 0 to re-record');
  copyFileSync(join(voice, 'goodbye.wav'), join(voice, 'hello.wav'));
  report(voice, 'changing-report.html');
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await page.$$eval('#rows .row[data-mark]', (rows) => rows.map((r) => Number(r.dataset.index))), [1]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the engine\'s view joins the typed references with the gap', async () => {
  const file = join(out, 'review-report.html');
  const context = await newContext();
  const { page, problems } = await open(file, context);
  const data = JSON.parse(await page.textContent('#adlib-report'));
  await page.fill('#say-refs', '@HELLO #3 goodbye.wav');
  await page.fill('#say-gap', '100');
  await page.focus('#say-refs');
  await keys(page, 'Enter');
  const samples = Number(await page.getAttribute('#say-player', 'data-samples'));
  assert.equal(samples, (data.items[0].pcmLength + data.items[2].pcmLength + data.items[1].pcmLength) / 2 + 2 * 1600);
  assert.match(await page.textContent('#say-result'), /@HELLO \u2192 hello\.wav, #3 \u2192 prompts\\wait\.wav/);
  await page.fill('#say-refs', '@hello @nobody');
  await keys(page, 'Enter');
  assert.equal(await page.textContent('#say-result'), '@nobody: not in the catalogue');
  // Clicking the waveform seeks.
  await page.click('#rows .row[data-index="2"]');
  const box = await page.locator('#detail-wave-head').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const time = (await player(page)).time;
  assert.ok(Math.abs(time - data.items[2].duration / 2) < 0.05, `seeked to ${time}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test('hostile names are escaped in the export as list --format tsv shows them', async () => {
  const voice = join(out, 'fixture-voice-review');
  makeFixtureVoice(voice, tool);
  const file = report(voice, 'fixture-review.html', '--audio', 'none');
  const context = await newContext();
  const { page, problems } = await open(file, context);
  const data = JSON.parse(await page.textContent('#adlib-report'));
  await keys(page, 'j');
  for (let i = 0; i < data.items.length; i++) await keys(page, i % 2 ? 'a' : 'r', ...(i % 2 ? [] : ['Enter']), 'j');
  const rows = tsvRows((await exported(page, '#export-review')).text).slice(1);
  const list = listing(voice);
  assert.equal(rows.length, list.length);
  rows.forEach((row, i) => {
    assert.deepEqual(row.slice(0, 3), list[i], `item ${i}`);
    assert.equal(row.length, 8, `item ${i}: a tab in a value would add a column`);
  });
  assert.equal(rows[10][1], 'tab\\x09caf\\xC3\\xA9\\x5Cx41');
  assert.equal(rows[3][7], 'clipping,loudness');
  assert.equal(await page.$$eval('img, b, [onmouseover], [onerror]', (nodes) => nodes.length), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('printing gives every row, drawn or not', async () => {
  // The example voice's catalogue repeated: 300 items, most never drawn.
  const voice = join(out, 'print-voice');
  cpSync(exampleVoice, voice, { recursive: true });
  const base = listing(exampleVoice);
  const lines = Array.from({ length: 300 }, (_, i) => `${i + 1}\t${base[i % base.length][1]}${i}\t${base[i % base.length][2]}`);
  writeFileSync(join(voice, 'listing.tsv'), lines.join('\n') + '\n');
  execFileSync(tool, ['make-catalog', join(voice, 'listing.tsv'), '-o', join(voice, 'audiocfg.dat'), '--force']);
  const file = report(voice, 'print-report.html', '--audio', 'none');
  const context = await newContext();
  const { page, problems } = await open(file, context);
  assert.ok((await page.$$('#rows .row')).length < 80);
  await page.emulateMedia({ media: 'print' });
  const pdf = join(out, 'print-report.pdf');
  await page.pdf({ path: pdf, format: 'A4' });
  const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  const missing = lines.map((line) => line.split('\t')[1]).filter((name) => !new RegExp(`\\b${name}\\b`).test(text));
  assert.deepEqual(missing, [], 'names missing from the PDF');
  assert.match(text, /true peak \(dBTP\)/);
  assert.ok((text.match(/fileName/g) || []).length > 2, 'the heading repeats on each page');
  assert.deepEqual(problems, []);
  await context.close();
});

test('at 1024 px every column is on the screen and flagged values are whole', async () => {
  const voice = join(out, 'fixture-voice-review');
  const file = join(out, 'fixture-review.html');
  const context = await newContext({ width: 1024, height: 768 });
  const { page, problems } = await open(file, context);
  const heads = await page.$$eval('#table-head .cell', (cells) => cells.map((c) => [c.textContent, c.getBoundingClientRect().right]));
  for (const [label, right] of heads) assert.ok(right <= 1024, `${label} ends at ${right}`);
  assert.ok(heads.some(([label]) => label === 'status'));
  const cut = await page.$$eval('#rows .cell.flagged', (cells) => cells.filter((c) => c.scrollWidth > c.clientWidth + 1).map((c) => c.textContent));
  assert.deepEqual(cut, []);
  await page.screenshot({ path: join(out, 'review-1024.png') });
  assert.ok(voice);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a built voice plays its recordings A/B, linked or embedded with --sources', async () => {
  const voice = join(out, 'built-voice');
  rmSync(voice, { recursive: true, force: true });
  execFileSync(tool, ['build', exampleManifest, '-o', voice], { stdio: 'pipe' });
  for (const options of [['--audio', 'link'], ['--sources']]) {
    const file = report(voice, `built-report-${options[0].slice(2)}.html`, ...options);
    const context = await newContext();
    const { page, problems } = await open(file, context);
    await page.evaluate(() => { for (const audio of document.querySelectorAll('audio')) audio.muted = true; });
    const data = JSON.parse(await page.textContent('#adlib-report'));
    assert.ok(data.items[0].source.endsWith('welcome.wav'), data.items[0].source);
    await keys(page, 'j', 'Enter');
    assert.match(await page.textContent('#detail-facts'), /recording.*welcome\.wav/);
    assert.ok(await page.isVisible('#ab-toggle'));
    await keys(page, ' ');
    await page.waitForFunction(() => document.getElementById('player').currentTime > 0.05);
    await keys(page, 'b');
    const state = await page.evaluate(() => {
      const clip = document.getElementById('player'), source = document.getElementById('source-player');
      return { sourcePlaying: !source.paused, clipPlaying: !clip.paused, apart: Math.abs(clip.currentTime - source.currentTime),
               pressed: document.getElementById('ab-toggle').getAttribute('aria-pressed') };
    });
    assert.deepEqual([state.sourcePlaying, state.clipPlaying, state.pressed], [true, true, 'true'], options.join(' '));
    assert.ok(state.apart < 0.15, `the two are ${state.apart} s apart`);
    await keys(page, ' ');
    assert.deepEqual(problems, []);
    await context.close();
  }
});

// A voice of the size and shape of a real one: 110 prompts with long names
// and their texts, ids up to five digits, built by `adlib build` from a
// manifest, a few marked for re-recording with notes.
function builtDayVoice() {
  const voice = join(out, 'day-voice');
  rmSync(voice, { recursive: true, force: true });
  const recordings = resolve(here, '../../examples/recordings');
  const sources = ['welcome.wav', 'goodbye.wav', 'prompts/sorry.wav'].map((name) => join(recordings, name));
  const words = ['Please enter your four digit PIN, followed by the hash key.',
    'Your conference is about to begin; press star to mute your line.',
    'Sorry, that number was not recognised.'];
  const lines = Array.from({ length: 110 }, (_, i) => {
    const id = i < 100 ? i + 1 : 65426 + i;  // the last ten: 65526 to 65535
    const name = i % 7 === 0 ? `conf-getpin-retry-on-timeout${String(i).padStart(3, '0')}`  // 31 bytes, the most
                             : `conf-prompt-${i}`;
    return `${id}\t${name}\t${sources[i % 3]}\t\ttext=${words[i % 3]}`;
  });
  const manifest = join(out, 'day-voice.manifest');
  writeFileSync(manifest, lines.join('\n') + '\n');
  // The recordings do not say these words: the layout is the point here,
  // so their text is not checked.
  execFileSync(tool, ['build', manifest, '-o', voice, '--no-text-check'], { stdio: 'pipe' });
  return voice;
}

// The layout of the rows drawn: for each column, whether a cell's text is
// cut, wraps, or leaves its row.
const layout = (page) => page.evaluate(() => {
  const result = {};
  for (const cell of document.querySelectorAll('#rows .row .cell')) {
    const key = cell.dataset.col;
    const row = cell.closest('.row').getBoundingClientRect();
    const box = cell.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(cell);
    const lines = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
    const entry = result[key] || (result[key] = { cut: 0, wrapped: 0, outside: 0, width: box.width, rowWidth: row.width });
    if (cell.scrollHeight > cell.clientHeight + 1 || cell.scrollWidth > cell.clientWidth + 1) entry.cut++;
    if (lines > 1) entry.wrapped++;
    if (box.bottom > row.bottom + 0.5 || box.top < row.top - 0.5) entry.outside++;
  }
  return result;
});

test('a real-sized voice at 1024 and 1440 px: numbers on one line, names, texts and notes whole, the summary folded', async () => {
  const voice = builtDayVoice();
  const file = report(voice, 'day-report.html', '--audio', 'none');
  for (const width of [1024, 1440]) {
    const context = await newContext({ width, height: 800 });
    const { page, problems } = await open(file, context);
    // A note that has to show whole at 1440 px.
    await keys(page, 'j', 'r');
    await page.keyboard.type('mispronounced "PIN"; breath at the start');
    await keys(page, 'Enter', 'j');
    const heads = await page.$$eval('#table-head .cell', (cells) => cells.map((c) => [c.dataset.col || c.textContent, c.getBoundingClientRect().right]));
    for (const [label, right] of heads) assert.ok(right <= width, `${width} px: ${label} ends at ${right}`);
    assert.ok(await page.isVisible('#table-head .c-text'), 'the prompt text is a column');
    // The table starts on the first screen: the summary is one line until opened.
    const tableTop = await page.$eval('#table-head', (head) => head.getBoundingClientRect().top);
    assert.ok(tableTop < 420, `${width} px: the table starts at ${tableTop}`);
    assert.equal(await page.isVisible('#summary .cards'), false);
    assert.match(await page.textContent('#summary summary'), /^110 items: 110 ok, 0 with warnings, 0 failed/);
    await page.click('#summary summary');
    assert.ok(await page.isVisible('#summary .cards'));
    await page.click('#summary summary');

    // Scroll to the end, where the ids have five digits.
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.waitForFunction(() => document.querySelector('#rows .row[data-index="109"]'));
    const shown = await layout(page);
    for (const key of ['index', 'id', 'format', 'duration', 'peak', 'truePeak', 'rms', 'lufs', 'lead', 'trail'])
      assert.deepEqual([shown[key].cut, shown[key].wrapped], [0, 0], `${width} px: ${key} is cut or wraps`);
    for (const key of ['name', 'fileName', 'text', 'status', 'mark'])
      assert.equal(shown[key].outside, 0, `${width} px: a ${key} leaves its row`);
    assert.equal(shown.name.cut, 0, `${width} px: a name is cut`);
    assert.equal(await page.textContent('#rows .row[data-index="109"] [data-col="format"]'), 'pcm16');
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.waitForFunction(() => document.querySelector('#rows .row[data-index="0"]'));
    const top = await layout(page);
    assert.equal(top.name.cut, 0, `${width} px: a long name is cut`);
    if (width === 1440) {
      assert.deepEqual([top.mark.cut, top.text.cut], [0, 0], 'at 1440 px the note and the texts show whole');
      assert.ok(top.status.width < top.status.rowWidth / 6, `the status takes ${top.status.width} of ${top.status.rowWidth} px`);
    }
    // A hovered name stays inside its row.
    await page.hover('#rows .row[data-index="7"] [data-col="name"]');
    assert.equal((await layout(page)).name.outside, 0);
    await page.screenshot({ path: join(out, `review-day-${width}.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('on paper numbers stay on one line and every column is printed, the text too', async () => {
  const file = join(out, 'day-report.html');
  const context = await newContext({ width: 1024, height: 800 });
  const { page, problems } = await open(file, context);
  await page.emulateMedia({ media: 'print' });
  await page.waitForSelector('.print-table', { state: 'attached' });
  const printed = await page.evaluate(() => {
    const table = document.querySelector('.print-table');
    const heads = Array.from(table.querySelectorAll('th'), (th) => th.textContent);
    const wrapped = [];
    for (const td of table.querySelectorAll('td.num')) {
      const range = document.createRange();
      range.selectNodeContents(td);
      if (new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size > 1) wrapped.push(td.textContent);
    }
    return { heads, wrapped, rows: table.querySelectorAll('tbody tr').length, summaryOpen: document.querySelector('#summary details').open };
  });
  assert.deepEqual(printed.wrapped, []);
  assert.equal(printed.rows, 110);
  assert.ok(printed.heads.includes('text') && printed.heads.includes('#') && printed.heads.includes('id'), printed.heads.join(','));
  assert.ok(printed.summaryOpen, 'the whole summary is printed');
  await page.screenshot({ path: join(out, 'review-day-print.png'), fullPage: false });
  const pdf = join(out, 'day-report.pdf');
  await page.pdf({ path: pdf, format: 'A4', landscape: true });
  const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  assert.match(text, /Please enter your four/);
  assert.match(text, /\b65535\b/);
  await page.emulateMedia({ media: 'screen' });
  assert.equal(await page.$eval('#summary details', (d) => d.open), false, 'the summary folds again after printing');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the spectrogram\'s frequency labels stand clear of any mark that would read as a minus', async () => {
  const context = await newContext({ width: 1024, height: 800 });
  const { page, problems } = await open(join(out, 'day-report.html'), context);
  await page.click('#rows .row[data-index="0"]');
  await page.waitForSelector('#detail:not([hidden])');
  // Left of each label's start, on its rule's row, no bright mark (a tick
  // there read "6 kHz" as "-6 kHz").
  const bright = await page.$eval('#detail-spectrogram', (canvas) => {
    const g = canvas.getContext('2d');
    const found = [];
    for (const khz of [2, 4, 6]) {
      const y = Math.round(canvas.height * (1 - khz / 8));
      const ratio = window.devicePixelRatio || 1;
      const { data } = g.getImageData(0, y - 1, Math.floor(4 * ratio), 3);
      for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] > 200 && data[i + 2] > 200) { found.push(khz); break; }
    }
    return found;
  });
  assert.deepEqual(bright, []);
  assert.deepEqual(problems, []);
  await context.close();
});
