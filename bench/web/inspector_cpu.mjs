// Measures what the inspector costs (not a test: it prints figures). CPU of the whole headless
// browser (every process it started) while the demo runs in real time, for three pages side by
// side in one run, in rotating order:
//   without  the page with the inspector's script and style left out of index.html
//   closed   the page as built, panel closed
//   open     the page at #inspect, panel open and redrawn at every display frame
//   scripts/web.sh build SITE_DIR && node bench/web/inspector_cpu.mjs SITE_DIR [SECONDS] [ROUNDS]
// Uses the web test's playwright-core (tests/web/node_modules: `npm ci` there, or run the web
// test once) and Debian's chromium.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = await import(path.join(root, 'tests/web/node_modules/playwright-core/index.mjs'));

const site = path.resolve(process.argv[2]);
const seconds = Number(process.argv[3] || 10);
const rounds = Number(process.argv[4] || 5);
const warmUpMs = 2000;
const clockTicks = 100;  // USER_HZ of /proc/PID/stat on Linux

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };
const without = fs.readFileSync(path.join(site, 'index.html'), 'utf8')
  .split('\n').filter(line => !line.includes('inspector.')).join('\n');

// Serves SITE_DIR, and its index.html without the inspector at /without/.
function serve() {
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const bare = name.startsWith('/without/');
    if (bare) name = name.slice('/without'.length);
    if (name === '/') name = '/index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const body = bare && name === '/index.html' ? without : fs.readFileSync(file);
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(body);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// CPU ticks (user + system) of every descendant of this process.
function descendantTicks() {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === process.pid) {
        total += t;
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

async function measure(origin, variant) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium', args });
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const url = variant === 'without' ? `${origin}/without/` :
      variant === 'open' ? `${origin}/#inspect` : `${origin}/`;
    await page.goto(url);
    await page.evaluate(() => window.demo.ready);
    if (variant !== 'without') await page.evaluate(() => window.inspector.ready);
    await page.waitForTimeout(warmUpMs);  // loading and the first frames are not measured
    const flips0 = await page.evaluate(() => window.demo.flips());
    const ticks0 = descendantTicks();
    const t0 = Date.now();
    await page.waitForTimeout(seconds * 1000);
    const ticks1 = descendantTicks();
    const elapsed = (Date.now() - t0) / 1000;
    const flips1 = await page.evaluate(() => window.demo.flips());
    const open = variant === 'without' ? false : await page.evaluate(() => window.inspector.isOpen());
    if (open !== (variant === 'open')) throw new Error(`${variant}: panel open is ${open}`);
    return { cpu: 100 * (ticks1 - ticks0) / clockTicks / elapsed, fps: (flips1 - flips0) / elapsed };
  } finally {
    await browser.close();
  }
}

const median = values => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const server = await serve();
const origin = `http://127.0.0.1:${server.address().port}`;
const variants = ['without', 'closed', 'open'];
const results = Object.fromEntries(variants.map(v => [v, []]));
console.log(`${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)}; ${rounds} rounds ` +
  `of ${seconds} s each, CPU of all the browser's processes in % of one core`);
for (let r = 0; r < rounds; ++r) {
  const order = variants.map((_, i) => variants[(i + r) % variants.length]);
  for (const v of order) {
    const m = await measure(origin, v);
    results[v].push(m);
    console.log(`round ${r + 1} ${v.padEnd(7)} CPU ${m.cpu.toFixed(1).padStart(5)}%  ` +
      `${m.fps.toFixed(2)} frames/s`);
  }
}
for (const v of variants) {
  const cpu = results[v].map(m => m.cpu);
  console.log(`${v.padEnd(7)} median CPU ${median(cpu).toFixed(1)}% (min ${Math.min(...cpu)
    .toFixed(1)}, max ${Math.max(...cpu).toFixed(1)}), median ` +
    `${median(results[v].map(m => m.fps)).toFixed(2)} frames/s`);
}
server.close();
