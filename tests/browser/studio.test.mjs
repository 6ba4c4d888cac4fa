// The recording studio in a real browser: `adlib studio` serves its page,
// Debian's headless Chromium opens it with a fake microphone fed from a
// 16-bit WAV file (Chromium plays a file of any other depth as silence,
// without an error, so every take is checked for sound), and the test
// records two prompts by keyboard alone: a clean take, then a clipped one
// after the studio is stopped and opened again. Each saved take must be
// the fed sound, the clipped one flagged, and the voice built from the
// chosen takes must load through the library. Needs ADLIB_TOOL and
// ADLIB_BROWSER_OUT as the other browser tests do.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { syllables, wav } from './fixture.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.ADLIB_TOOL;
const out = resolve(process.env.ADLIB_BROWSER_OUT || join(here, 'out'));
const chromiumPath = process.env.ADLIB_CHROMIUM || '/usr/bin/chromium';
if (!tool) throw new Error('set ADLIB_TOOL to the built adlib executable');

const dir = join(out, 'studio');
// Headless Chromium runs its audio at 44.1 kHz; a take at another rate is
// compared with the fed sound resampled to it.
const rate = 44100;
// The page records a second of room tone and counts in for 1.5 s, so the
// fed sound starts quiet: low noise for 2.7 s, then speech, then noise.
const leadSeconds = 2.7;

function noise(seconds, amplitude, seed) {
  let x = seed;
  return Array.from({ length: Math.round(seconds * rate) }, () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return (x / 2147483648 - 0.5) * 2 * amplitude;
  });
}

function fedFile(name, peak, seed) {
  const speech = syllables(3.5, peak, { rate, count: 5, seed });
  const samples = [...noise(leadSeconds, 12, seed), ...speech, ...noise(3, 12, seed + 1)];
  const clamped = samples.map((v) => Math.max(-32768, Math.min(32767, v)));
  writeFileSync(join(dir, name), wav(clamped, rate));
  return Float64Array.from(clamped, (v) => v / 32768);
}

// A take as the studio writes it: mono 32-bit float WAVE.
function readTake(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.toString('ascii', 0, 4), 'RIFF');
  assert.equal(bytes.readUInt16LE(20), 3, 'IEEE float');
  assert.equal(bytes.readUInt16LE(22), 1, 'mono');
  const takeRate = bytes.readUInt32LE(24);
  const length = bytes.readUInt32LE(40) / 4;
  const samples = new Float64Array(length);
  for (let i = 0; i < length; i++) samples[i] = bytes.readFloatLE(44 + i * 4);
  return { rate: takeRate, samples };
}

function rmsDbfs(samples) {
  let sum = 0;
  for (const v of samples) sum += v * v;
  return 10 * Math.log10(sum / samples.length || 1e-30);
}

function correlationAt(a, b, offset, step = 1) {
  let ab = 0, aa = 0, bb = 0;
  for (let i = 0; i < a.length; i += step) {
    const x = a[i], y = b[i + offset] || 0;
    ab += x * y; aa += x * x; bb += y * y;
  }
  return ab / Math.sqrt(aa * bb || 1e-30);
}

// Linear interpolation: the fed sound lies below 2 kHz, where it errs by
// far less than the bound tested.
function resampled(samples, from, to) {
  if (from === to) return samples;
  const out = new Float64Array(Math.floor(samples.length * to / from));
  for (let i = 0; i < out.length; i++) {
    const at = i * from / to, below = Math.floor(at), part = at - below;
    out[i] = samples[below] * (1 - part) + (samples[below + 1] || 0) * part;
  }
  return out;
}

// The best correlation of the take against the fed sound at any offset:
// coarse on every 8th sample, then sample by sample around the best.
function aligned(take, fed) {
  let best = { offset: 0, value: -1 };
  for (let offset = 0; offset + take.length <= fed.length; offset += 8) {
    const value = correlationAt(take, fed, offset, 8);
    if (value > best.value) best = { offset, value };
  }
  let fine = best;
  for (let offset = Math.max(0, best.offset - 16); offset <= best.offset + 16; offset++) {
    if (offset + take.length > fed.length) break;
    const value = correlationAt(take, fed, offset);
    if (value > fine.value) fine = { offset, value };
  }
  return fine;
}

// Whether a take is the fed sound. Under heavy load Chromium's capture
// may slip by one of its 10 ms buffers; the take is then the fed sound on
// either side of that one slip. Anything else fails: a wrong or damaged
// signal, a block the page lost (512 frames, more than 10 ms), or a second
// slip.
function matchesFed(take, fed, takeRate) {
  const whole = aligned(take, fed);
  const said = `correlation ${whole.value.toFixed(4)} at ${whole.offset}`;
  if (whole.value >= 0.99) return { ok: true, said };
  const slip = Math.round(takeRate / 100), piece = Math.round(takeRate / 4);
  const pieces = [];
  for (let start = 0; start + piece <= take.length; start += piece) {
    const part = take.subarray(start, start + piece);
    let best = { offset: 0, value: -1 };
    for (let offset = Math.max(0, whole.offset - slip - 2); offset <= whole.offset + slip + 2; offset++) {
      if (start + offset + piece > fed.length) break;
      const value = correlationAt(part, fed, start + offset);
      if (value > best.value) best = { offset, value };
    }
    pieces.push(best);
  }
  const good = pieces.filter((p) => p.value >= 0.99);
  let changes = 0;
  for (let i = 1; i < good.length; i++) if (Math.abs(good[i].offset - good[i - 1].offset) > 1) changes++;
  const oneSlip = good.length >= 2 && pieces.length - good.length <= 1 && changes <= 1 &&
    Math.abs(good[good.length - 1].offset - good[0].offset) <= slip + 1;
  return { ok: oneSlip, said: `${said}; in quarter seconds: ${pieces.map((p) => `${p.value.toFixed(3)}@${p.offset}`).join(' ')}` };
}

// What a test opened, ended when it fails midway: an open studio or
// browser would keep this file's process alive, and the run would hang
// instead of reporting the failure.
const studios = [];
const browsers = [];
after(async () => {
  for (const browser of browsers) await browser.close().catch(() => {});
  for (const child of studios) if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
});

// `adlib studio` on the manifest; resolves with its address once printed.
function startStudio(...options) {
  const child = spawn(tool, ['studio', join(dir, 'voice.manifest'), '--no-browser', ...options],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  studios.push(child);
  let printed = '';
  let errors = '';
  child.stderr.on('data', (data) => { errors += data; });
  const address = new Promise((resolveAddress, reject) => {
    child.stdout.on('data', (data) => {
      printed += data;
      const match = /^studio: (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})$/m.exec(printed);
      if (match) resolveAddress(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`studio ended (${code}): ${errors}`)));
  });
  const stopped = new Promise((resolveStop) => child.on('exit', (code) => resolveStop({ code, printed, errors })));
  return { child, address, stopped };
}

async function openPage(address, fed) {
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${fed}%noloop`, '--autoplay-policy=no-user-gesture-required'],
  });
  browsers.push(browser);
  const context = await browser.newContext({ viewport: { width: 1300, height: 900 } });
  const page = await context.newPage();
  const problems = [];
  const origin = new URL(address).origin;
  page.on('request', (request) => { if (!request.url().startsWith(origin)) problems.push(`request: ${request.url()}`); });
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()} (${message.location().url})`); });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.goto(address);
  await page.waitForSelector('body[data-ready="true"]');
  return { browser, page, problems };
}

// Space, the room tone and count-in, `seconds` of recording, Space; the
// take saved and judged. Returns how long the page recorded, timed in the
// page from its start to its stop: seen from here, the start shows only
// when a poll finds it, which on a busy machine is tenths of a second late.
async function recordTake(page, seconds) {
  const before = await page.$$eval('#takes button', (buttons) => buttons.length);
  await page.evaluate(() => {
    const status = document.getElementById('record-status');
    const times = window.recordingTimes = {};
    new MutationObserver(() => {
      const phase = status.dataset.phase;
      if ((phase === 'recording' || phase === 'saving') && !(phase in times)) times[phase] = performance.now();
    }).observe(status, { attributes: true, attributeFilter: ['data-phase'] });
  });
  await page.keyboard.press('Space');
  await page.waitForSelector('#record-status[data-phase="recording"]', { timeout: 15000 });
  await page.waitForTimeout(seconds * 1000);
  await page.keyboard.press('Space');
  await page.waitForFunction((count) => document.querySelectorAll('#takes button').length === count + 1 &&
    document.querySelector('#record-status').dataset.phase === 'idle', before, { timeout: 10000 });
  return page.evaluate(() => (window.recordingTimes.saving - window.recordingTimes.recording) / 1000);
}

let fedClean, fedClipped;
// Lines with CR LF and settings, whose bytes the studio's edit must keep.
// The fed sound is no speech, so the first line has no text to check
// (its take is then one with nothing found).
const manifestText = '# two prompts, recorded in the studio\r\n' +
  '1\thello\thello.wav\t\tdither=off\r\n' +
  '2\tthanks\tthanks.wav\t\ttrim=on\ttext=thank you\r\n';

before(() => {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  fedClean = fedFile('clean.wav', 14000, 1);
  fedClipped = fedFile('clipped.wav', 90000, 2);
  writeFileSync(join(dir, 'voice.manifest'), manifestText);
});

test('two prompts recorded by keyboard alone: the takes are the fed sound, the clipped one is flagged, the voice builds and loads', async () => {
  const voice = join(dir, 'voice');
  // The first prompt, clean.
  let studio = startStudio('-o', voice);
  let address = await studio.address;
  let { browser, page, problems } = await openPage(address, join(dir, 'clean.wav'));
  assert.equal(await page.textContent('#prompt-name'), 'hello');
  const recorded = await recordTake(page, 2.0);
  const first = readTake(join(dir, 'TAKES/hello/hello-take-1.wav'));
  assert.ok(rmsDbfs(first.samples) > -40, `the take is not silent (${rmsDbfs(first.samples).toFixed(1)} dBFS)`);
  const deviceRate = Number(/(\d+) Hz/.exec(await page.textContent('#meter-text'))[1]);
  assert.equal(first.rate, deviceRate, 'the take keeps the rate the microphone runs at');
  assert.ok(Math.abs(first.samples.length / first.rate - recorded) < 0.3,
    `the take lasts as long as it was recorded (${first.samples.length / first.rate} s against ${recorded} s)`);
  const match = matchesFed(first.samples, resampled(fedClean, rate, first.rate), first.rate);
  assert.ok(match.ok, `the take is the fed sound (${match.said})`);
  assert.match(await page.textContent('#findings'), /ok: nothing found/);
  assert.match(await page.textContent('#text-check'), /text not checked: the line has no text=/);
  await page.keyboard.press('Enter');  // accepted: the manifest names it, and the page moves on
  await page.waitForFunction(() => document.querySelector('#prompt-name').textContent === 'thanks');
  assert.deepEqual(problems, []);
  await browser.close();
  studio.child.kill('SIGINT');
  const ended = await studio.stopped;
  assert.equal(ended.code, 0, ended.errors);
  // The chosen take's line names it; every other byte is as it was.
  assert.equal(readFileSync(join(dir, 'voice.manifest.bak'), 'utf8'), manifestText);
  assert.equal(readFileSync(join(dir, 'voice.manifest'), 'utf8'),
    manifestText.replace('hello\thello.wav', 'hello\tTAKES/hello/hello-take-1.wav'));

  // The studio opened again starts at the first prompt without a chosen
  // take; the second prompt, clipped.
  studio = startStudio('-o', voice);
  address = await studio.address;
  ({ browser, page, problems } = await openPage(address, join(dir, 'clipped.wav')));
  assert.equal(await page.textContent('#prompt-name'), 'thanks');
  assert.match(await page.textContent('#progress'), /1 of 2 prompts recorded, 1 chosen, 0 flagged/);
  await recordTake(page, 2.0);
  const second = readTake(join(dir, 'TAKES/thanks/thanks-take-1.wav'));
  assert.ok(rmsDbfs(second.samples) > -40, 'the clipped take is not silent');
  assert.match(await page.textContent('#findings'), /clipping: .*clipped/);
  await page.waitForFunction(() => /clipped/.test(document.querySelector('#announce').textContent));
  await page.screenshot({ path: join(out, 'studio.png') });
  await page.keyboard.press('?');
  assert.ok(await page.isVisible('#help'));
  await page.screenshot({ path: join(out, 'studio-keys.png') });
  await page.keyboard.press('Escape');
  // Backspace asks before it discards; n keeps the take.
  await page.keyboard.press('Backspace');
  assert.ok(await page.isVisible('#confirm'));
  assert.match(await page.textContent('#confirm-text'), /Discard take 1 of thanks/);
  await page.keyboard.press('n');
  assert.ok(!(await page.isVisible('#confirm')));
  assert.equal(await page.$$eval('#takes button', (buttons) => buttons.length), 1);
  await page.keyboard.press('1');  // the first (only) take of the list, chosen
  await page.waitForFunction(() => /2 of 2 prompts recorded, 2 chosen, [12] flagged/.test(document.querySelector('#progress').textContent))
    .catch(async (error) => { throw new Error(error.message + ': ' + await page.textContent('#progress') + ' / ' + await page.textContent('#warnings') + ' / ' + await page.textContent('#announce')); });
  await page.keyboard.press('b');
  await page.waitForFunction(() => /built|failed/.test(document.querySelector('#build-status').textContent), null, { timeout: 60000 });
  const output = await page.textContent('#build-output');
  assert.match(await page.textContent('#build-status'), /^built/, output);
  assert.match(output, /clipped/, 'the build shows its flags');
  await page.screenshot({ path: join(out, 'studio-built.png'), fullPage: true });
  assert.deepEqual(problems, []);
  await browser.close();
  studio.child.kill('SIGINT');
  assert.equal((await studio.stopped).code, 0);

  // The library loads the voice built from the chosen takes.
  const checked = execFileSync(tool, ['check', voice], { encoding: 'utf8' });
  assert.match(checked, /2 items/);
  const listed = execFileSync(tool, ['list', voice, '--format', 'tsv'], { encoding: 'utf8' });
  assert.match(listed, /1\thello\thello.wav/);
  assert.match(listed, /2\tthanks\tthanks.wav/);
});
