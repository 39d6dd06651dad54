// What the page costs while nothing moves (not a test: it prints figures). CPU of the whole
// headless browser (every process it started) over SECONDS, for these pages side by side in one
// run, in rotating order, ROUNDS times:
//   blank       about:blank, the floor: the browser doing nothing
//   ended       the end screen, its text cursor blinking
//   paused      paused at frame 300 (#pause=300), the panel closed
//   inspecting  paused at frame 300 with the inspector open (#inspect&pause=300)
//   scripts/web.sh build SITE_DIR && node bench/web/idle_cpu.mjs SITE_DIR [SECONDS] [ROUNDS]
// Uses the web test's playwright-core (tests/web/node_modules: `npm ci` there, or run the web
// test once) and Debian's chromium.
import os from 'node:os';
import path from 'node:path';
import { browserCpu, inRotation, launchBrowser, median, serveSite } from '../../tests/web/harness.mjs';

const site = path.resolve(process.argv[2] || '');
const seconds = Number(process.argv[3] || 10);
const rounds = Number(process.argv[4] || 5);
const settleMs = 2000;  // after the state is reached: the last redraws and compilations

async function reach(page, origin, variant) {
  if (variant === 'blank') {
    await page.goto('about:blank');
    return;
  }
  const hash = { ended: '', paused: '#pause=300', inspecting: '#inspect&pause=300' }[variant];
  await page.goto(`${origin}/${hash}`);
  await page.waitForFunction(() => window.demo !== undefined);
  await page.evaluate(() => window.demo.started || window.demo.ready);
  if (variant === 'ended') {
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.demo.state() === 'ended');
  } else {
    await page.waitForFunction(() => window.demo.state() === 'paused');
  }
  if (variant === 'inspecting') {
    await page.waitForFunction(() => window.inspector !== undefined && window.inspector.isOpen());
  }
}

async function measure(origin, variant) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await reach(page, origin, variant);
    await page.waitForTimeout(settleMs);
    return await browserCpu(seconds * 1000);
  } finally {
    await browser.close();
  }
}

const server = await serveSite(site);
const origin = server.url.slice(0, -1);
const variants = ['blank', 'ended', 'paused', 'inspecting'];
console.log(`${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)}; ${rounds} rounds ` +
  `of ${seconds} s each, CPU of all the browser's processes in % of one core`);
const results = await inRotation(variants, rounds, v => measure(origin, v), (r, v, cpu) =>
  console.log(`round ${r} ${v.padEnd(10)} CPU ${cpu.toFixed(2).padStart(6)}%`));
const floor = median(results.blank);
for (const v of variants) {
  const m = median(results[v]);
  console.log(`${v.padEnd(10)} median CPU ${m.toFixed(2)}% (min ${Math.min(...results[v]).toFixed(2)}, ` +
    `max ${Math.max(...results[v]).toFixed(2)})` +
    (v === 'blank' ? '' : `, ${(m - floor).toFixed(2)} points above about:blank`));
}
await server.close();
