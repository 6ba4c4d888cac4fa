// The voice report in a real browser: Debian's Chromium, headless, driven
// by playwright-core. Opens the report of the example voice and of a
// fixture voice with broken items and checks what a user would see and
// hear. Needs ADLIB_TOOL (the built adlib) and ADLIB_BROWSER_OUT (a folder
// for the reports and screenshots).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

import { fixtureItems, makeFixtureVoice } from './fixture.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.ADLIB_TOOL;
const out = resolve(process.env.ADLIB_BROWSER_OUT || join(here, 'out'));
const exampleVoice = resolve(here, '../../examples/voice');
const chromiumPath = process.env.ADLIB_CHROMIUM || '/usr/bin/chromium';
if (!tool) throw new Error('set ADLIB_TOOL to the built adlib executable');

const launchArgs = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required'];

let browser;
const fixtureVoice = join(out, 'fixture-voice');

function report(voice, name, ...options) {
  const file = join(out, name);
  execFileSync(tool, ['report', voice, '-o', file, '--force', ...options], { stdio: ['ignore', 'pipe', 'inherit'] });
  return file;
}

// A page that fails the test on any console error, page error, dialog or
// request that would leave the file: every request but file:, data: and
// blob: is aborted and remembered.
async function openReport(file, { viewport = { width: 1400, height: 900 } } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const problems = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (/^(file|data|blob):/.test(url)) return route.continue();
    problems.push(`network request: ${url}`);
    return route.abort();
  });
  page.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) problems.push(`network request: ${request.url()}`);
  });
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console error: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('dialog', (dialog) => { problems.push(`dialog: ${dialog.message()}`); dialog.dismiss(); });
  await page.goto(pathToFileURL(file).href);
  await page.waitForSelector('body[data-ready="true"]');
  return { page, context, problems };
}

async function shownRows(page) {
  return page.$$eval('#rows .row', (rows) => rows
    .map((row) => ({
      index: Number(row.dataset.index),
      top: parseFloat(row.style.top),
      status: row.dataset.status,
      name: row.querySelector('[data-col="name"]').textContent,
      fileName: row.querySelector('[data-col="fileName"]').textContent,
      reasons: row.querySelector('[data-col="status"]').textContent,
    }))
    .sort((a, b) => a.top - b.top));
}

const order = (rows) => rows.map((row) => row.index);

// How far from blank a canvas is: the number of distinct pixel values.
async function canvasColours(page, selector) {
  return page.$eval(selector, (canvas) => {
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 16) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return seen.size;
  });
}

// Opens the detail view of item `index` and checks its plots and its audio.
async function checkDetail(page, index, pcmLength) {
  await page.click(`#rows .row[data-index="${index}"]`);
  await page.waitForSelector('#detail:not([hidden])');
  assert.ok(await canvasColours(page, '#detail-wave') > 2, `item ${index}: the waveform is blank`);
  assert.ok(await canvasColours(page, '#detail-spectrogram') > 8, `item ${index}: the spectrogram is blank`);
  const audio = await page.$eval('#player', async (element) => {
    if (!(element.duration > 0)) {
      await new Promise((done, fail) => {
        element.addEventListener('loadedmetadata', done, { once: true });
        element.addEventListener('error', () => fail(new Error('audio error ' + (element.error && element.error.code))), { once: true });
      });
    }
    const duration = element.duration;
    element.muted = true;
    await element.play();
    const started = element.currentTime;
    // A busy machine may take a while to start the output.
    for (let waited = 0; waited < 3000 && !(element.currentTime > started || element.ended); waited += 50)
      await new Promise((done) => setTimeout(done, 50));
    const advanced = element.currentTime > started || element.ended;
    element.pause();
    return { duration, advanced, source: element.src };
  });
  assert.ok(Math.abs(audio.duration - pcmLength / 32000) <= 0.001,
    `item ${index}: duration ${audio.duration} s, pcmLength ${pcmLength} gives ${pcmLength / 32000} s`);
  assert.ok(audio.advanced, `item ${index}: playback did not advance`);
  await page.click('#detail-close');
  await page.waitForSelector('#detail', { state: 'hidden' });
  return audio;
}

function checkJson(voice) {
  let text;
  try {
    text = execFileSync(tool, ['check', voice, '--format', 'json'], { encoding: 'utf8' });
  } catch (error) {
    text = error.stdout;  // exit status 1 when an item failed
  }
  return JSON.parse(text);
}

before(async () => {
  mkdirSync(out, { recursive: true });
  makeFixtureVoice(fixtureVoice, tool);
  browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
});

after(async () => { if (browser) await browser.close(); });

test('example voice: every item ok, and each clip plays for exactly its length', async () => {
  const file = report(exampleVoice, 'example-report.html');
  const { page, context, problems } = await openReport(file);
  const check = checkJson(exampleVoice);
  const rows = await shownRows(page);
  assert.deepEqual(rows.map((r) => [r.index, r.name, r.fileName, r.status]),
    check.items.map((i) => [i.index, i.name, i.fileName, i.status]));
  assert.ok(rows.every((r) => r.status === 'ok'));
  assert.equal(await page.textContent('#summary [data-count="ok"]'), '7 ok');
  assert.match(await page.textContent('#summary'), /Audio embedded in this file: 7 clips/);
  assert.equal(await page.evaluate(() => document.title), `Voice report: ${exampleVoice}`);
  await page.screenshot({ path: join(out, 'report-summary.png') });
  for (const item of check.items) {
    const audio = await checkDetail(page, item.index, item.pcmLength);
    assert.ok(audio.source.startsWith('data:audio/wav;base64,'));
  }
  await page.click('#rows .row[data-index="2"]');
  await page.waitForSelector('#detail:not([hidden])');
  await page.waitForTimeout(100);
  await page.screenshot({ path: join(out, 'report-detail.png') });
  assert.deepEqual(problems, []);
  await context.close();
});

test('fixture voice: each broken item shows its status and its reasons, hostile names as text', async () => {
  const title = 'Fixture voice <b>broken</b> & "hostile"';
  const file = report(fixtureVoice, 'fixture-report.html', '--title', title);
  const { page, context, problems } = await openReport(file);
  assert.equal(await page.evaluate(() => document.title), title);
  assert.equal(await page.textContent('h1'), title);
  const rows = await shownRows(page);
  assert.equal(rows.length, fixtureItems.length);
  fixtureItems.forEach((expected, index) => {
    const row = rows[index];
    assert.equal(row.index, index);
    assert.equal(row.name, expected.name, `item ${index}: name`);
    assert.equal(row.fileName, expected.file, `item ${index}: fileName`);
    assert.equal(row.status, expected.status, `item ${index} (${expected.name}): status`);
    for (const reason of expected.reasons) assert.ok(row.reasons.includes(reason), `item ${index}: "${reason}" not in "${row.reasons}"`);
    if (expected.status === 'ok') assert.equal(row.reasons, 'ok');
  });
  // Names that are HTML made no element and ran nothing.
  assert.equal(await page.$$eval('img, b, [onmouseover], [onerror]', (nodes) => nodes.length), 0);
  const scripts = await page.$$eval('script', (nodes) => nodes.map((n) => n.type || 'classic'));
  assert.equal(scripts.filter((type) => type === 'classic').length, 1, 'only the page\'s own script');
  // The same flags are in the summary, and the counts are check's.
  const summary = await page.textContent('#summary');
  for (const part of ['2 failed', '1 × clipping', '1 × shorter than 100 ms', '2 × refused', '1 × very quiet'])
    assert.ok(summary.includes(part), `summary lacks "${part}": ${summary}`);
  const counts = checkJson(fixtureVoice).summary;
  assert.equal(await page.textContent('#summary [data-count="ok"]'), `${counts.ok} ok`);
  assert.equal(await page.textContent('#summary [data-count="warning"]'), `${counts.warning} with warnings`);
  assert.equal(await page.textContent('#summary [data-count="failed"]'), `${counts.failed} failed`);
  // The detail view says what the row says, in full.
  await page.click('#rows .row[data-index="2"]');
  assert.match(await page.textContent('#detail-findings'), /refused: ADLIB_ERR_OPEN_FAILED: there is no file/);
  assert.match(await page.textContent('#detail-audio'), /refused this clip/);
  await page.click('#detail-close');
  await page.click('#rows .row[data-index="7"]');
  assert.equal(await page.textContent('#detail-title'), '"onmouseover=alert(1) x="');
  await page.click('#detail-close');
  await page.screenshot({ path: join(out, 'fixture-summary.png') });
  assert.deepEqual(problems, []);
  await context.close();
});

test('fixture voice: sorting and filtering change the rows', async () => {
  const file = join(out, 'fixture-report.html');
  if (!existsSync(file)) report(fixtureVoice, 'fixture-report.html', '--title', 'fixture');
  const { page, context, problems } = await openReport(file);
  const data = JSON.parse(await page.textContent('#adlib-report'));
  const byPeak = (ascending) => data.items
    .filter((i) => i.status !== 'failed')
    .sort((a, b) => (ascending ? 1 : -1) * ((a.peak ?? -Infinity) - (b.peak ?? -Infinity)) || a.index - b.index)
    .map((i) => i.index)
    .concat(data.items.filter((i) => i.status === 'failed').map((i) => i.index));

  await page.click('button[data-sort="peak"]');
  assert.deepEqual(order(await shownRows(page)), byPeak(true));
  await page.click('button[data-sort="peak"]');
  assert.deepEqual(order(await shownRows(page)), byPeak(false));
  assert.equal(await page.getAttribute('button[data-sort="peak"]', 'aria-sort'), 'descending');

  await page.click('button[data-sort="name"]');
  const names = (await shownRows(page)).map((r) => r.name);
  assert.deepEqual(names, [...names].sort((a, b) => a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0));

  await page.click('button[data-sort="index"]');
  await page.selectOption('#status-filter', 'failed');
  assert.deepEqual(order(await shownRows(page)), [1, 2]);
  await page.selectOption('#status-filter', 'ok');
  assert.deepEqual(order(await shownRows(page)), [0, 6, 7, 10]);
  await page.selectOption('#status-filter', 'flagged');
  assert.deepEqual(order(await shownRows(page)), [3, 4, 8, 9]);
  await page.selectOption('#status-filter', 'all');
  await page.fill('#text-filter', 'GOOD');
  assert.deepEqual(order(await shownRows(page)), [0, 5, 6, 7].filter((i) => /good/i.test(fixtureItems[i].name + fixtureItems[i].file)));
  await page.fill('#text-filter', 'onerror');
  assert.deepEqual(order(await shownRows(page)), [7]);
  await page.fill('#text-filter', 'no such clip');
  assert.deepEqual(order(await shownRows(page)), []);
  assert.match(await page.textContent('#rows'), /No item matches/);
  await page.fill('#text-filter', '');
  assert.equal((await shownRows(page)).length, fixtureItems.length);
  assert.deepEqual(problems, []);
  await context.close();
});

test('fixture voice: every accepted clip has plots and plays, the refused ones have none', async () => {
  const file = join(out, 'fixture-report.html');
  if (!existsSync(file)) report(fixtureVoice, 'fixture-report.html', '--title', 'fixture');
  const { page, context, problems } = await openReport(file);
  const data = JSON.parse(await page.textContent('#adlib-report'));
  for (const item of data.items) {
    if (item.status === 'failed') {
      assert.equal(await page.$(`#adlib-item-${item.index}`), null);
      continue;
    }
    await checkDetail(page, item.index, item.pcmLength);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('linked audio: WAV files beside the report, played by relative URL; none leaves audio out', async () => {
  const linked = report(fixtureVoice, 'linked-report.html', '--audio', 'link');
  assert.ok(existsSync(join(out, 'linked-report-audio', 'item-00000.wav')));
  const overLimit = report(fixtureVoice, 'over-limit-report.html', '--embed-limit', '0.01');
  const none = report(fixtureVoice, 'no-audio-report.html', '--audio', 'none');
  assert.ok(readFileSync(none, 'utf8').length < readFileSync(linked, 'utf8').length * 1.5);

  let opened = await openReport(linked);
  assert.match(await opened.page.textContent('#summary'), /Audio linked \(--audio link\)/);
  const audio = await checkDetail(opened.page, 0, JSON.parse(await opened.page.textContent('#adlib-report')).items[0].pcmLength);
  assert.equal(audio.source, pathToFileURL(join(out, 'linked-report-audio', 'item-00000.wav')).href);
  assert.deepEqual(opened.problems, []);
  await opened.context.close();

  opened = await openReport(overLimit);
  assert.match(await opened.page.textContent('#summary'), /Audio linked, not embedded: .* more than the 0\.0 MiB/);
  assert.deepEqual(opened.problems, []);
  await opened.context.close();

  opened = await openReport(none);
  assert.match(await opened.page.textContent('#summary'), /Audio left out/);
  await opened.page.click('#rows .row[data-index="0"]');
  assert.match(await opened.page.textContent('#detail-audio'), /left out/);
  assert.ok(await opened.page.$eval('#player', (player) => player.hidden && !player.getAttribute('src')));
  assert.deepEqual(opened.problems, []);
  await opened.context.close();
});

test('a large voice renders only the rows in view and more as it scrolls', async () => {
  // The example voice's catalogue repeated: 2000 items.
  const big = join(out, 'repeated-voice');
  cpSync(exampleVoice, big, { recursive: true });
  const listing = execFileSync(tool, ['list', exampleVoice, '--format', 'tsv'], { encoding: 'utf8' })
    .split('\n').filter((line) => line && !line.startsWith('#'));
  const lines = [];
  for (let i = 0; i < 2000; i++) {
    const [, name, fileName] = listing[i % listing.length].split('\t');
    lines.push(`${i + 1}\t${name}${i}\t${fileName}`);
  }
  const tsv = join(big, 'listing.tsv');
  writeFileSync(tsv, lines.join('\n') + '\n');
  execFileSync(tool, ['make-catalog', tsv, '-o', join(big, 'audiocfg.dat'), '--force']);
  const file = report(big, 'repeated-report.html', '--audio', 'none');
  const { page, context, problems } = await openReport(file);
  const first = await shownRows(page);
  assert.ok(first.length > 5 && first.length < 80, `${first.length} rows made for one screen`);
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForFunction(() => document.querySelector('#rows .row[data-index="1999"]'));
  assert.ok((await shownRows(page)).length < 80);
  assert.deepEqual(problems, []);
  await context.close();
});
