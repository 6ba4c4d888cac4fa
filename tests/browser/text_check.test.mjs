// The text check as the report shows it, in Debian's Chromium: a voice
// built from two espeak-ng takes under their texts, the second under the
// first one's words. The detail view of the right take draws its aligned
// words under the waveform; the swapped take's finding is its reason.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.ADLIB_TOOL;
const out = resolve(process.env.ADLIB_BROWSER_OUT || join(here, 'out'));
const chromiumPath = process.env.ADLIB_CHROMIUM || '/usr/bin/chromium';
if (!tool) throw new Error('set ADLIB_TOOL to the built adlib executable');

const voice = join(out, 'text-voice');
const takes = join(out, 'text-takes');
let browser;
let haveRecogniser = false;

before(async () => {
  rmSync(voice, { recursive: true, force: true });
  rmSync(takes, { recursive: true, force: true });
  mkdirSync(takes, { recursive: true });
  execFileSync('espeak-ng', ['-w', join(takes, 'hours.wav'), 'Our office is open from nine to five']);
  execFileSync('espeak-ng', ['-w', join(takes, 'billing.wav'), 'For billing press two']);
  writeFileSync(join(takes, 'voice.manifest'),
    '1\thours\thours.wav\t\ttext=Our office is open from 9 to 5.\n' +
    '2\tbilling\tbilling.wav\t\ttext=Please hold the line\n');
  execFileSync(tool, ['build', join(takes, 'voice.manifest'), '-o', voice], { stdio: ['ignore', 'pipe', 'pipe'] });
  haveRecogniser = JSON.parse(execFileSync(tool, ['verify', voice, '--format', 'json'], { encoding: 'utf8' })).recogniser;
  execFileSync(tool, ['report', voice, '-o', join(out, 'text-report.html'), '--force'], { stdio: ['ignore', 'pipe', 'pipe'] });
  browser = await chromium.launch({ executablePath: chromiumPath, args: ['--disable-gpu', '--no-first-run'] });
});

after(async () => { if (browser) await browser.close(); });

test('the detail view draws the aligned words under the waveform', async (t) => {
  if (!haveRecogniser) return t.skip('this build has no recogniser');
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(pathToFileURL(join(out, 'text-report.html')).href);
  const items = await page.evaluate(() => JSON.parse(document.getElementById('adlib-report').textContent).items);
  assert.deepEqual(items[0].words.map((w) => w[0]), ['our', 'office', 'is', 'open', 'from', 'nine', 'to', 'five']);
  assert.deepEqual(items[1].words, []);

  // The words' spans are drawn along the foot of the waveform: ink where
  // each word's label is, and none of it on a take without words.
  const inkAtFoot = () => page.$eval('#detail-wave', (canvas) => {
    const g = canvas.getContext('2d');
    const ratio = window.devicePixelRatio || 1;
    const pixels = g.getImageData(0, canvas.height - 34 * ratio, canvas.width, 14 * ratio).data;
    let dark = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] < 80 && pixels[i + 1] < 80 && pixels[i + 2] < 80) dark++;
    return dark;
  });
  await page.click('#rows .row[data-index="0"]');
  await page.waitForSelector('#detail:not([hidden])');
  assert.ok(await inkAtFoot() > 100, 'no words drawn under the waveform');
  await page.screenshot({ path: join(out, 'text-detail.png') });
  await page.click('#detail-close');
  await page.click('#rows .row[data-index="1"]');
  await page.waitForSelector('#detail:not([hidden])');
  const listed = await page.$$eval('#detail-findings li', (list) => list.map((li) => li.textContent));
  assert.ok(listed.some((text) => text.includes('the words may not match the text')), listed.join('\n'));
  await page.close();
});
