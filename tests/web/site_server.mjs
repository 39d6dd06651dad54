// What the web test and the web benches share: a static server for the built page, and the CPU
// time of a process tree.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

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
