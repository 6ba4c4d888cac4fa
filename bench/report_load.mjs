// How long a report takes to open in Chromium: from the start of
// navigation to the page's mark after its first rows are drawn, and the
// time to scroll to the last row and see it drawn. Median of REPS loads:
//   node bench/report_load.mjs REPORT.html [REPS]
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// playwright-core as the browser tests install it (npm ci in tests/browser).
const { chromium } = createRequire(join(here, '../tests/browser/package.json'))('playwright-core');

const [file, repsText] = process.argv.slice(2);
const reps = Number(repsText || 3);
const browser = await chromium.launch({
  executablePath: process.env.ADLIB_CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'],
});
const loads = [];
const scrolls = [];
for (let i = 0; i < reps; i++) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(pathToFileURL(resolve(file)).href, { waitUntil: 'commit' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 120000 });
  loads.push(await page.evaluate(() => performance.getEntriesByName('adlib-rows-rendered')[0].startTime));
  // Rows are drawn lazily: the last one exists only once scrolled to.
  scrolls.push(await page.evaluate(async () => {
    const last = parseInt(document.getElementById('shown-count').textContent, 10) - 1;
    const started = performance.now();
    window.scrollTo(0, document.body.scrollHeight);
    await new Promise((done) => {
      const wait = () => (document.querySelector(`#rows .row[data-index="${last}"]`)
        ? requestAnimationFrame(() => done()) : requestAnimationFrame(wait));
      requestAnimationFrame(wait);
    });
    return performance.now() - started;
  }));
  await page.close();
}
await browser.close();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`load_ms ${median(loads).toFixed(0)} (runs: ${loads.map((v) => v.toFixed(0)).join(' ')})`);
console.log(`scroll_to_end_ms ${median(scrolls).toFixed(0)}`);
