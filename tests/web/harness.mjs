// What the web test and the web benches share: the system's Chromium launched through
// playwright-core, a static server for the built page, the capture tool's frames made once and
// kept, the CPU time of a process tree, and a median.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// playwright-core and fast-png come from this folder's node_modules (`npm ci` here; the web test
// runs it when they are missing).
export const { chromium } = await import(path.join(here, 'node_modules/playwright-core/index.mjs'));
const { decode } = await import(path.join(here, 'node_modules/fast-png/lib/index.js'));
// A PNG's bytes decoded: { width, height, channels, depth, data, palette }.
export const decodePng = decode;

// Debian's Chromium, headless. As root it runs only without its sandbox.
// Without its background services: the tests reach nothing but the page's own server.
export function launchBrowser(options = {}) {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: '/usr/bin/chromium', ...options,
    args: [...args, ...(options.args || [])] });
}

// The page's own server (what scripts/web.sh serve runs): serveSite(site, { port, route }).
export { serveSite } from '../../host/web/server.mjs';

// Clock ticks per second of the times in /proc/PID/stat (USER_HZ on Linux).
export const ticksPerSecond = 100;

// CPU ticks (user + system) of all the live descendants of process `pid` (not the process
// itself), from /proc.
export function treeTicks(pid) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      // After "pid (comm) ": state, ppid, ..., utime (12th), stime (13th).
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [child, ticksOf] of ticks) {
    for (let p = parents.get(child) ?? 0; p > 1; p = parents.get(p) ?? 0) {
      if (p === pid) {
        total += ticksOf;
        break;
      }
    }
  }
  return total;
}

// CPU of this process's descendants (the browsers it started) over the next `ms`, in % of one
// core.
export async function browserCpu(ms) {
  const before = treeTicks(process.pid);
  const start = performance.now();
  await new Promise(resolve => setTimeout(resolve, ms));
  const used = (treeTicks(process.pid) - before) / ticksPerSecond;
  return 100 * used / ((performance.now() - start) / 1000);
}

// Slows the page's main thread `rate` times, as DevTools' CPU throttling does (a phone).
export async function throttleCpu(page, rate) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
}

// Measures each variant `rounds` times, side by side, in an order that rotates each round (the
// machine is noisy: a slow minute then falls on each in turn). `measure(variant)` resolves to a
// figure; `report(round, variant, figure)` is told each. Resolves to { variant: [figures] }.
export async function inRotation(variants, rounds, measure, report = () => {}) {
  const results = Object.fromEntries(variants.map(v => [v, []]));
  for (let r = 0; r < rounds; ++r) {
    for (const v of variants.map((_, i) => variants[(i + r) % variants.length])) {
      const figure = await measure(v);
      results[v].push(figure);
      report(r + 1, v, figure);
    }
  }
  return results;
}

// The median of some numbers (the mean of the middle two for an even count).
export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// The capture tool's pictures, each made once: `file(kind, k)` is the path of
// `demo-capture --KIND K` (kind 'png': frame K, 320x200; 'vram': both pages at frame K,
// 320x400), `picture(kind, k)` that PNG decoded ({ data: palette indices, palette: [r, g, b] }).
// make(kind, ks) makes the missing ones of several frames in one run, in `dir`; those already in
// `shared` (made there by another Captures, which keep() left with its banner) are taken from
// there. `banner` is the line the tool's demo printed at its end.
export class Captures {
  constructor(tool, dir, shared = null) {
    this.tool = tool;
    this.dir = dir;
    this.files = new Map();
    this.pictures = new Map();
    this.printed = null;
    if (shared !== null) {
      for (const name of fs.readdirSync(shared)) {
        const [, key] = name.match(/^((?:png|vram)\d+)\.png$/) || [];
        if (key) this.files.set(key, path.join(shared, name));
      }
      this.printed = fs.readFileSync(path.join(shared, 'banner.txt'), 'utf8').trimEnd();
    }
  }

  get banner() {
    if (this.printed === null) this.make('png', [0]);
    return this.printed;
  }

  // Writes the banner beside the pictures, for a Captures that shares them.
  keep() {
    fs.writeFileSync(path.join(this.dir, 'banner.txt'), `${this.banner}\n`);
  }

  make(kind, ks) {
    const wanted = [...new Set(ks)].filter(k => !this.files.has(`${kind}${k}`));
    if (wanted.length === 0) return;
    const args = ['--frames', String(Math.max(...wanted) + 1)];
    for (const k of wanted) args.push(`--${kind}`, String(k), path.join(this.dir, `${kind}${k}.png`));
    const out = execFileSync(this.tool, args, { encoding: 'utf8' });
    this.printed = out.trim().split('\n').pop();
    for (const k of wanted) this.files.set(`${kind}${k}`, path.join(this.dir, `${kind}${k}.png`));
  }

  file(kind, k) {
    this.make(kind, [k]);
    return this.files.get(`${kind}${k}`);
  }

  picture(kind, k) {
    const key = `${kind}${k}`;
    if (!this.pictures.has(key)) {
      const picture = decode(fs.readFileSync(this.file(kind, k)));
      if (!(picture.depth === 8 && picture.channels === 1 && picture.palette)) {
        throw new Error(`${this.file(kind, k)}: not an 8-bit indexed PNG`);
      }
      this.pictures.set(key, picture);
    }
    return this.pictures.get(key);
  }
}
