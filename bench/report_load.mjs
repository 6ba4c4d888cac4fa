// How long a report takes to open in Chromium: from the start of
// navigation to the first frame painted after the page's mark that its
// first rows are drawn (the mark alone comes before anything is painted),
// and the time to scroll to the last row and see it drawn. Median of RUNS
// loads, each in a fresh page:
//   node bench/report_load.mjs REPORT.html [RUNS]
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// playwright-core as the browser tests install it (npm ci in tests/browser).
const { chromium } = createRequire(join(here, '../tests/browser/package.json'))('playwright-core');

const [file, runsText] = process.argv.slice(2);
const runs = Number(runsText || 7);
const browser = await chromium.launch({
  executablePath: process.env.ADLIB_CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'],
});

// Runs in the page before its own script: when the page sets its mark, the
// next animation frame is the one that paints the rows, and a task queued
// from that frame runs once it is painted.
function watchPaint() {
  const mark = performance.mark.bind(performance);
  window.__adlibPainted = new Promise((done) => {
    performance.mark = (name, options) => {
      const entry = mark(name, options);
      if (name === 'adlib-rows-rendered') requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
      return entry;
    };
  });
}

const loads = [];
const scrolls = [];
for (let i = 0; i < runs; i++) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.addInitScript(watchPaint);
  await page.goto(pathToFileURL(resolve(file)).href, { waitUntil: 'commit', timeout: 300000 });
  loads.push(await page.evaluate(() => window.__adlibPainted));
  await page.waitForSelector('body[data-ready="true"]', { timeout: 300000 });
  // Rows are drawn lazily: the last one exists only once scrolled to.
  scrolls.push(await page.evaluate(async () => {
    const last = parseInt(document.getElementById('shown-count').textContent, 10) - 1;
    const started = performance.now();
    window.scrollTo(0, document.body.scrollHeight);
    await new Promise((done) => {
      const wait = () => (document.querySelector(`#rows .row[data-index="${last}"]`)
        ? requestAnimationFrame(() => setTimeout(done, 0)) : requestAnimationFrame(wait));
      requestAnimationFrame(wait);
    });
    return performance.now() - started;
  }));
  await page.close();
}
await browser.close();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`first_rows_painted_ms ${median(loads).toFixed(0)} (runs: ${loads.map((v) => v.toFixed(0)).join(' ')})`);
console.log(`scroll_to_end_ms ${median(scrolls).toFixed(0)}`);
