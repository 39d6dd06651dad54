// Figures of the web page, with the system's Chromium (headless) through playwright-core:
//   node bench/web/measure.mjs SITE_DIR [ROUNDS]
// - sizes of demo.wasm and demo.js, plain and gzipped (level 9);
// - time from navigation to the first non-black frame (frame 1) on the canvas;
// - frames per second held over 10 s (by the flip count) and the worst interval between frames;
// - CPU time of all the browser's processes over 10 s, the demo page against fixed.html (the
//   same canvas given one fixed picture at 70 Hz), alternating, ROUNDS times (default 3); the
//   medians are printed last.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { browserCpu, launchBrowser, median, serveSite } from '../../tests/web/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || '');
const rounds = Number(process.argv[3] || 3);
const windowMs = 10_000;

for (const name of ['demo.wasm', 'demo.js']) {
  const data = fs.readFileSync(path.join(site, name));
  const gzipped = zlib.gzipSync(data, { level: 9 }).length;
  console.log(`${name}: ${data.length} bytes, ${gzipped} gzipped`);
}

// The site, and this folder's fixed.html at /fixed.html.
const { url, close: closeServer } = await serveSite(site, {
  route: name => (name === '/fixed.html' ? { file: path.join(here, 'fixed.html') } : undefined),
});

async function cpuOf(pagePath) {
  const browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(url + pagePath);
  await page.waitForTimeout(2000);  // past loading and the first compilations
  const cpu = await browserCpu(windowMs);
  await browser.close();
  return cpu;
}

async function timing() {
  const browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  // Watch the frames from the moment page.js publishes window.demo.
  await page.addInitScript(() => {
    window.frameTimes = [];
    let demo;
    Object.defineProperty(window, 'demo', {
      configurable: true,
      get: () => demo,
      set(value) {
        demo = value;
        demo.addEventListener('frame', event => {
          if (!event.detail.flipped) return;
          const now = performance.now();
          if (event.detail.flip === 1) {
            const pixels = demo.canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
            let lit = 0;
            for (let i = 0; i < pixels.length; i += 4) lit += pixels[i] | pixels[i + 1] | pixels[i + 2] ? 1 : 0;
            window.firstPicture = { at: now, lit };
          }
          window.frameTimes.push(now);
        });
      },
    });
  });
  await page.goto(url);
  await page.waitForFunction(() => window.firstPicture !== undefined);
  const first = await page.evaluate(() => window.firstPicture);
  await page.waitForTimeout(1000);
  const from = await page.evaluate(() => window.frameTimes.length);
  await page.waitForTimeout(windowMs);
  const times = (await page.evaluate(() => window.frameTimes)).slice(from);
  await browser.close();
  let worst = 0;
  for (let i = 1; i < times.length; ++i) worst = Math.max(worst, times[i] - times[i - 1]);
  const rate = (times.length - 1) / ((times[times.length - 1] - times[0]) / 1000);
  return { first, rate, worst, count: times.length };
}

const timings = [];
const demoCpu = [];
const fixedCpu = [];
for (let round = 0; round < rounds; ++round) {
  const t = await timing();
  timings.push(t);
  console.log(`round ${round + 1}: first non-black frame ${t.first.at.toFixed(0)} ms after ` +
      `navigation (${t.first.lit} lit pixels); ${t.rate.toFixed(2)} frames/s over ` +
      `${t.count} frames, worst interval ${t.worst.toFixed(1)} ms`);
  const d = await cpuOf('');
  const f = await cpuOf('fixed.html');
  demoCpu.push(d);
  fixedCpu.push(f);
  console.log(`round ${round + 1}: browser CPU demo ${d.toFixed(1)}%, fixed picture ${f.toFixed(1)}% of a core`);
}
console.log(`median: first frame ${median(timings.map(t => t.first.at)).toFixed(0)} ms, ` +
    `${median(timings.map(t => t.rate)).toFixed(2)} frames/s, worst interval ` +
    `${median(timings.map(t => t.worst)).toFixed(1)} ms; CPU demo ${median(demoCpu).toFixed(1)}%, ` +
    `fixed ${median(fixedCpu).toFixed(1)}% (difference ${(median(demoCpu) - median(fixedCpu)).toFixed(1)} points)`);
closeServer();
