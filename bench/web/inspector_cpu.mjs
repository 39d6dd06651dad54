// Measures what the inspector costs (not a test: it prints figures). CPU of the whole headless
// browser (every process it started) while the demo runs in real time, for three pages side by
// side in one run, in rotating order:
//   closed   the page as built, panel closed (its script and style are not even loaded)
//   open     the page at #inspect, panel open (redrawn at most ten times a second while it runs)
//   paused   the page at #inspect&pause=300, panel open on a paused machine (nothing changes)
//   solid    as open, with the panel scrolled to its Solid section (the solid worked out for
//            each pass it draws)
//   solid paused  as paused, scrolled to the Solid section
//   scripts/web.sh build SITE_DIR && node bench/web/inspector_cpu.mjs SITE_DIR [SECONDS] [ROUNDS]
// Uses the web test's playwright-core (tests/web/node_modules: `npm ci` there, or run the web
// test once) and Debian's chromium.
import os from 'node:os';
import path from 'node:path';
import { browserCpu, inRotation, launchBrowser, median, serveSite } from '../../tests/web/harness.mjs';

const site = path.resolve(process.argv[2]);
const seconds = Number(process.argv[3] || 10);
const rounds = Number(process.argv[4] || 5);
const warmUpMs = 2000;

async function measure(origin, variant) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const paused = variant.endsWith('paused');
    await page.goto(variant === 'closed' ? `${origin}/` :
      paused ? `${origin}/#inspect&pause=300` : `${origin}/#inspect`);
    await page.evaluate(() => window.demo.ready);
    if (variant !== 'closed') {
      await page.waitForFunction(() => window.inspector !== undefined);
      await page.evaluate(() => window.inspector.ready);
    }
    if (variant.startsWith('solid')) {
      await page.evaluate(() => document.getElementById('insp-solid').scrollIntoView());
    }
    await page.waitForTimeout(warmUpMs);  // loading and the first frames are not measured
    const flips0 = await page.evaluate(() => window.demo.flips());
    const t0 = Date.now();
    const cpu = await browserCpu(seconds * 1000);
    const flips1 = await page.evaluate(() => window.demo.flips());
    const elapsed = (Date.now() - t0) / 1000;
    const open = await page.evaluate(() => window.inspector !== undefined && window.inspector.isOpen());
    if (open !== (variant !== 'closed')) throw new Error(`${variant}: panel open is ${open}`);
    return { cpu, fps: (flips1 - flips0) / elapsed };
  } finally {
    await browser.close();
  }
}

const server = await serveSite(site);
const origin = server.url.slice(0, -1);  // without the closing '/'
const variants = ['closed', 'open', 'paused', 'solid', 'solid paused'];
console.log(`${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)}; ${rounds} rounds ` +
  `of ${seconds} s each, CPU of all the browser's processes in % of one core`);
const results = await inRotation(variants, rounds, v => measure(origin, v), (r, v, m) =>
  console.log(`round ${r} ${v.padEnd(12)} CPU ${m.cpu.toFixed(1).padStart(5)}%  ` +
    `${m.fps.toFixed(2)} frames/s`));
for (const v of variants) {
  const cpu = results[v].map(m => m.cpu);
  console.log(`${v.padEnd(12)} median CPU ${median(cpu).toFixed(1)}% (min ${Math.min(...cpu)
    .toFixed(1)}, max ${Math.max(...cpu).toFixed(1)}), median ` +
    `${median(results[v].map(m => m.fps)).toFixed(2)} frames/s`);
}
server.close();
