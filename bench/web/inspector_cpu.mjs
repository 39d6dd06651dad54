// Measures what the inspector costs (not a test: it prints figures). Side by side in one run, in
// rotating order, ROUNDS times over SECONDS each (a fresh headless browser, 1280x800, for each):
//   fixed        bench/web/fixed.html: the same canvas given one fixed picture at 70 Hz (a floor)
//   closed       the page as built, running, panel closed (its script and style not even loaded)
//   open         the page at #inspect, running, panel open (redrawn at most five times a second)
//   paused       the page at #inspect&pause=300, panel open on a paused machine (nothing changes)
//   closed-6x    closed, with the page's CPU throttled 6x (Emulation.setCPUThrottlingRate)
//   open-6x      open, throttled the same
//   solid        open, scrolled to the Solid section (the solid worked out for the passes it
//                shows); solid_paused the same on the paused machine
// For each: the CPU of the whole browser (every process it started) in % of one core, and the
// frames a second it showed (flips over the window; the demo runs at 70.086). The medians and
// the ratios open/closed and closed/fixed are printed last.
//   scripts/web.sh build SITE_DIR && node bench/web/inspector_cpu.mjs SITE_DIR [SECONDS] [ROUNDS] [VARIANT...]
// Uses the web test's playwright-core (tests/web/node_modules: `npm ci` there, or run the web
// test once) and Debian's chromium.
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserCpu, inRotation, launchBrowser, median, serveSite, throttleCpu }
  from '../../tests/web/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || '');
const seconds = Number(process.argv[3] || 10);
const rounds = Number(process.argv[4] || 3);
const all = ['fixed', 'closed', 'open', 'paused', 'closed-6x', 'open-6x', 'solid', 'solid_paused'];
const variants = process.argv.length > 5 ? process.argv.slice(5) : all;
const throttling = 6;
const warmUpMs = 2000;

async function measure(origin, variant) {
  const [base, throttled] = variant.split('-');
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const hash = { open: '#inspect', paused: '#inspect&pause=300', solid: '#inspect',
      solid_paused: '#inspect&pause=300' }[base] || '';
    await page.goto(base === 'fixed' ? `${origin}/fixed.html` : `${origin}/${hash}`);
    const flips = base === 'fixed' ? () => window.fixedFrames() : () => window.demo.flips();
    if (base !== 'fixed') {
      await page.evaluate(() => window.demo.ready);
      if (base !== 'closed') {
        await page.waitForFunction(() => window.inspector !== undefined);
        await page.evaluate(() => window.inspector.ready);
      }
    }
    if (base.startsWith('solid')) {
      await page.evaluate(() => document.getElementById('insp-solid').scrollIntoView());
    }
    if (throttled) await throttleCpu(page, throttling);
    await page.waitForTimeout(warmUpMs);  // loading and the first frames are not measured
    const flips0 = await page.evaluate(flips);
    const t0 = Date.now();
    const cpu = await browserCpu(seconds * 1000);
    const flips1 = await page.evaluate(flips);
    const elapsed = (Date.now() - t0) / 1000;
    if (base !== 'fixed') {
      const open = await page.evaluate(() => window.inspector !== undefined &&
        window.inspector.isOpen());
      if (open !== (base !== 'closed')) throw new Error(`${variant}: panel open is ${open}`);
    }
    return { cpu, fps: (flips1 - flips0) / elapsed };
  } finally {
    await browser.close();
  }
}

const server = await serveSite(site, {
  route: name => (name === '/fixed.html' ? { file: path.join(here, 'fixed.html') } : undefined),
});
const origin = server.url.slice(0, -1);  // without the closing '/'
const load = () => os.loadavg()[0].toFixed(1);
console.log(`${os.cpus().length} cores, load ${load()}; ${rounds} rounds of ${seconds} s each, ` +
  `CPU of all the browser's processes in % of one core`);
const results = await inRotation(variants, rounds, v => measure(origin, v), (r, v, m) =>
  console.log(`round ${r} ${v.padEnd(9)} CPU ${m.cpu.toFixed(1).padStart(5)}%  ` +
    `${m.fps.toFixed(2).padStart(5)} frames/s  (load ${load()})`));
const cpuOf = v => median(results[v].map(m => m.cpu));
for (const v of variants) {
  const cpu = results[v].map(m => m.cpu);
  const fps = results[v].map(m => m.fps);
  console.log(`${v.padEnd(9)} median CPU ${cpuOf(v).toFixed(1)}% (min ${Math.min(...cpu)
    .toFixed(1)}, max ${Math.max(...cpu).toFixed(1)}), median ${median(fps).toFixed(2)} ` +
    `frames/s (min ${Math.min(...fps).toFixed(2)})`);
}
const ratio = (a, b) => (results[a] && results[b] ?
  console.log(`CPU ${a}/${b}: ${(cpuOf(a) / cpuOf(b)).toFixed(2)}`) : undefined);
ratio('open', 'closed');
ratio('closed', 'fixed');
ratio('open', 'fixed');
console.log(`load at the end ${load()}`);
await server.close();
