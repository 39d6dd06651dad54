// What the web test and the web benches share: the system's Chromium launched through
// playwright-core, a static server for the built page, the capture tool's frames made once and
// kept, the CPU time of a process tree, and a median.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// playwright-core and fast-png come from this folder's node_modules (`npm ci` here; the web test
// runs it when they are missing).
export const { chromium } = await import(path.join(here, 'node_modules/playwright-core/index.mjs'));
const { decode } = await import(path.join(here, 'node_modules/fast-png/lib/index.js'));

// Debian's Chromium, headless. As root it runs only without its sandbox.
export function launchBrowser(options = {}) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath: '/usr/bin/chromium', ...options,
    args: [...args, ...(options.args || [])] });
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
};

// Serves the folder `site` on 127.0.0.1 at a free port: a path ending in '/' is its index.html,
// anything missing or outside the folder is 404. `route(name)`, given the decoded path name of a
// request, may change what is served: it returns nothing for the default, another path name to
// serve from the folder instead, or { file, body } to send that file (from anywhere), with `body`
// in place of its content when given. Resolves to { url, close }; url ends in '/'.
export async function serveSite(site, route = () => undefined) {
  const root = path.resolve(site);
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    let answer = route(name);
    if (typeof answer === 'string') {
      name = answer;
      answer = undefined;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = answer ? answer.file : path.join(root, path.normalize(name));
    const send = (error, data) => {
      if (error || (!answer && !file.startsWith(root))) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    };
    if (answer && answer.body !== undefined) send(null, answer.body);
    else fs.readFile(file, send);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise(resolve => server.close(resolve)),
  };
}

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

// The median of some numbers (the mean of the middle two for an even count).
export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// The capture tool's pictures, each made once: `file(kind, k)` is the path of
// `demo-capture --KIND K` (kind 'png': frame K, 320x200; 'vram': both pages at frame K,
// 320x400), `picture(kind, k)` that PNG decoded ({ data: palette indices, palette: [r, g, b] }).
// make(kind, ks) makes the missing ones of several frames in one run. `banner` is the line the
// tool's demo printed at its end.
export class Captures {
  constructor(tool, dir) {
    this.tool = tool;
    this.dir = dir;
    this.files = new Map();
    this.pictures = new Map();
    this.printed = null;
  }

  get banner() {
    if (this.printed === null) this.make('png', [0]);
    return this.printed;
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
