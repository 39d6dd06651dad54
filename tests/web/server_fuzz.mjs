// The page's server under hostile requests: runs host/web/server.mjs as scripts/web.sh serve
// runs it, on a small folder of its own on 127.0.0.1, and sends it thousands of generated
// requests over raw sockets (so that malformed request lines and headers reach it as written):
// escapes of NUL and other control characters, malformed and over-long escapes, long targets,
// climbs out of the folder, other methods, broken request lines, odd and broken headers,
// requests cut short and several in one write. Each must be answered below 500 (or, where node's
// parser gives up on the bytes, the connection closed), an answer of 200 must carry a file of the
// folder, and the process must be alive and serving after each. Then, in this process, a handler
// that throws must be answered 500 with the server serving on.
//   node server_fuzz.mjs [COUNT]     (4000; SERVER_FUZZ_SEED=N draws another set)
// Exit status 1 on any fault; prints the requests sent by kind and the answers they got.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { serveSite } from '../../host/web/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const serverScript = path.resolve(here, '../../host/web/server.mjs');
const count = Number(process.argv[2] || 4000);
const seed = Number(process.env.SERVER_FUZZ_SEED || 26);
// Bounds, each generous: one request's answer, and the whole run.
const requestBoundMs = 15_000;
const runBoundMs = 240_000;
const parallel = 12;

// ---- A folder to serve: a page, a binary with its compressed copies, a folder, a loop.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'server-fuzz-'));
// Removed however this ends (a crash of the server in this process, or a signal, included).
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(1));
const site = path.join(work, 'site');
fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
fs.mkdirSync(path.join(site, 'dir.wasm'));
const wasm = Buffer.alloc(5000, 0).map((_, i) => (i * 131 + (i >> 7)) & 0xFF);
const files = {
  'index.html': Buffer.from('<!doctype html><title>fixture</title><p>served</p>\n'),
  'demo.wasm': wasm,
  'sub/index.html': Buffer.from('<p>below</p>\n'),
  'page.js': Buffer.from('export const page = 1;\n'),
};
files['demo.wasm.br'] = zlib.brotliCompressSync(wasm);
files['demo.wasm.gz'] = zlib.gzipSync(wasm);
for (const [name, data] of Object.entries(files)) fs.writeFileSync(path.join(site, name), data);
fs.symlinkSync('loop', path.join(site, 'loop'));
// A file beside the folder, which no request may reach.
fs.writeFileSync(path.join(work, 'secret.txt'), 'outside\n');
const served = Object.values(files);

// ---- A seeded generator (mulberry32), so that a failing set can be drawn again.
let state = seed >>> 0;
function random() {
  state = (state + 0x6D2B79F5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = n => Math.floor(random() * n);
const pick = list => list[below(list.length)];
const insert = (text, part) => {
  const at = below(text.length + 1);
  return text.slice(0, at) + part + text.slice(at);
};

const names = ['/', '/index.html', '/demo.wasm', '/sub/', '/sub/index.html', '/page.js'];
const missing = ['/nothing', '/sub', '/dir.wasm', '/loop', '/index.html/', '/demo.wasm/x'];
const codingsAsked = ['br, gzip', 'gzip', 'br;q=0, gzip', 'gzip;q=0', '*', 'identity', '',
  'br;q=1.0', 'deflate', 'gzip, deflate, br, zstd'];
const hostLine = 'Host: 127.0.0.1\r\n';
const request = (target, { method = 'GET', headers = hostLine, version = 'HTTP/1.1' } = {}) =>
  `${method} ${target} ${version}\r\n${headers}\r\n`;
const raw = text => Buffer.from(text, 'latin1');
// A GET of `target`, or now and then a HEAD, answered the same without a body.
const get = (target, allowed, more = {}) => {
  const method = below(4) === 0 ? 'HEAD' : 'GET';
  return { bytes: raw(request(target, { method })), allowed, head: method === 'HEAD', ...more };
};

// Each kind makes { bytes, allowed: statuses it may be answered with, closed: whether closing
// without an answer is allowed, responses: answers wanted (1 unless several are sent; null: any
// number), head: a HEAD request (answers without a body), end: half-close after the bytes (which
// node's server takes as the end of the request, unanswered) }.
const kinds = {
  valid() {
    const headers = `${hostLine}Accept-Encoding: ${pick(codingsAsked)}\r\n`;
    const method = pick(['GET', 'GET', 'HEAD']);
    return { bytes: raw(request(pick(names), { method, headers })), allowed: [200], head: method === 'HEAD' };
  },
  missing() {
    return get(pick(missing), [404]);
  },
  nul() {
    const target = insert(pick([...names, ...missing]).slice(1), pick(['%00', '%00.png', '%00/']));
    return get('/' + target, [400]);
  },
  control() {
    const code = pick([...Array(32).keys(), 127]);
    const escape = `%${code.toString(16).padStart(2, '0')}`;
    return get(insert(pick(names), escape), [400]);
  },
  'malformed escape'() {
    const bad = pick(['%', '%z', '%zz', '%4_', '%C3', '%C3%28', '%ED%A0%80', '%C0%AF', '%E2%82',
      '%F8%88%80%80%80', '%FF', '%%41', '%u0041']);
    const target = insert(pick(names).slice(1), bad);
    return get('/' + target, [400]);
  },
  'long target'() {
    const length = 256 + below(20_000);
    const unit = pick(['a', '/a', '%41', 'ab/', '../']);
    const target = '/' + unit.repeat(Math.ceil(length / unit.length));
    // Over 2048 characters: 414, or node's own 431 when the head passes its 16 KB; below, a
    // name of no file (or '/../..', the page).
    return get(target, target.length > 2048 ? [414, 431] : [200, 404],
      { closed: target.length > 16_000 });
  },
  climb() {
    const up = pick(['../', '..%2f', '%2e%2e/', '%2e%2e%2f', '.%2e/', '..\\', '..%5c', '/./', '//']);
    const target = '/' + up.repeat(1 + below(6)) +
      pick(['secret.txt', 'site/index.html', 'etc/passwd', 'index.html', 'demo.wasm']);
    return get(target, [200, 404]);
  },
  query() {
    const query = pick(['?', '?a=1', '?%00', '?%zz', '?x=' + 'y'.repeat(below(1000)), '?#', '??']);
    return { bytes: raw(request(pick(names) + query)), allowed: [200] };
  },
  'absolute form'() {
    const target = pick(['http://127.0.0.1', 'http://x', 'HTTP://127.0.0.1:1', 'https://a.b']) +
      pick(names);
    return { bytes: raw(request(target)), allowed: [200] };
  },
  method() {
    const method = pick(['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH', 'TRACE', 'PROPFIND', 'get',
      'FOO', 'G-ET', 'GET\x01', 'G T', '\u00c7ET', '']);
    // node's parser answers 400 to a method it does not know, and our 405 to one it does.
    return { bytes: raw(request(pick(names), { method })), allowed: [400, 405] };
  },
  'request line'() {
    const line = pick([
      'GET', 'GET /', 'GET / HTTP/1.1 extra', 'GET  / HTTP/1.1', 'GET\t/\tHTTP/1.1',
      'GET / HTTP/1.2', 'GET / HTTP/2.0', 'GET / HTTP/9.9', 'GET / HTTP/1', 'GET / HTTPS/1.1',
      'GET / http/1.1', 'GET /\x00 HTTP/1.1', 'GET /a\x7fb HTTP/1.1', 'GET /\xe9 HTTP/1.1',
      'GET /a b HTTP/1.1', ' GET / HTTP/1.1', 'GET * HTTP/1.1', 'GET index.html HTTP/1.1',
      'GET  HTTP/1.1', 'GET :// HTTP/1.1', 'GET http:// HTTP/1.1', 'GET http://[::1 HTTP/1.1',
      '\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03',
      Array.from({ length: 1 + below(200) }, () => String.fromCharCode(below(256))).join(''),
    ]);
    const end = pick(['\r\n', '\n', '\r', '']);
    return { bytes: raw(`${line}${end}${hostLine}\r\n`), allowed: [200, 400, 404, 405, 505],
      closed: true };
  },
  headers() {
    // Well formed, with values of every sort: answered as a plain request is.
    const value = () => pick(['', ' ', 'x', 'br;q=abc', 'gzip;q=-1', 'br;q=0.0001', ';;;,,,',
      'gzip;q', '"quoted"', 'W/"1-2"', '*', 'a'.repeat(below(3000)), 'é'.repeat(below(20))]);
    const lines = Array.from({ length: 1 + below(30) }, () => `${pick(['Accept-Encoding',
      'If-None-Match', 'X-Fuzz', 'Accept', 'Range', 'Cookie', 'Referer', 'Origin',
      'If-Modified-Since', 'Connection', 'Cache-Control'])}: ${value()}\r\n`);
    const headers = hostLine + lines.filter(l => !/^Connection: (x|a)/.test(l)).join('');
    return { bytes: raw(request(pick(names), { headers })), allowed: [200, 304] };
  },
  'broken headers'() {
    const broken = pick([
      'No colon\r\n', 'Bad Name: x\r\n', 'X-A: \x00\r\n', 'X-A: a\rb\r\n', ': empty name\r\n',
      'X-Fold: a\r\n  continued\r\n', 'Content-Length: 5\r\nContent-Length: 6\r\n',
      'Content-Length: -1\r\n', 'Content-Length: abc\r\n', 'Content-Length: 99999999999999999999\r\n',
      'Transfer-Encoding: chunked\r\n', 'Transfer-Encoding: gzip\r\n',
      'Transfer-Encoding: chunked\r\nContent-Length: 3\r\n', 'Expect: 100-continue\r\n',
      'Expect: something\r\n', 'Host: a\r\nHost: b\r\n', `X-Big: ${'b'.repeat(17_000)}\r\n`,
      Array.from({ length: 3000 }, (_, i) => `X-${i}: ${i}\r\n`).join(''),
      'X-\xff: 1\r\n', 'Accept-Encoding\t: br\r\n', 'Upgrade: websocket\r\nConnection: Upgrade\r\n',
    ]);
    const body = pick(['', 'abc', '0\r\n\r\n', 'zz\r\n', 'x'.repeat(100)]);
    return { bytes: raw(`GET ${pick(names)} HTTP/1.1\r\n${hostLine}${broken}\r\n${body}`),
      allowed: [200, 304, 400, 404, 413, 417, 431], closed: true, responses: null };
  },
  'cut short'() {
    const whole = request(pick(names), { headers: `${hostLine}Accept-Encoding: br\r\n` });
    return { bytes: raw(whole.slice(0, below(whole.length - 1))), allowed: [400], closed: true, end: true };
  },
  pipelined() {
    const n = 2 + below(4);
    const bytes = Array.from({ length: n }, () => request(pick(names))).join('');
    return { bytes: raw(bytes), allowed: [200], responses: n };
  },
};
// Sent first, whatever the seed: the requests that once stopped the server or made it answer
// 500, with the answers they get now.
const known = [['/%00', 400], ['/index.html%00.png', 400], ['/demo.wasm%00', 400],
  ['/' + 'a'.repeat(256), 404], ['/' + 'a'.repeat(2047), 404], ['/' + 'a'.repeat(2048), 414],
  ['/' + 'a'.repeat(16_000), 414], ['/sub/' + 'b'.repeat(300) + '/index.html', 404]]
  .map(([target, status]) => ({ bytes: raw(request(target)), allowed: [status] }));
// How often each kind is drawn.
const weights = { valid: 3, missing: 1, nul: 2, control: 1, 'malformed escape': 2,
  'long target': 2, climb: 2, query: 1, 'absolute form': 1, method: 1, 'request line': 2,
  headers: 2, 'broken headers': 2, 'cut short': 1, pipelined: 1 };
const drawn = Object.entries(weights).flatMap(([kind, w]) => Array(w).fill(kind));

// ---- The answers in the bytes a connection received: { answers: [{ status, headers, body }],
// rest: whether bytes after the last whole answer are still to come }. An answer without a
// Content-Length runs to the end of the connection (`closed`).
function answersIn(bytes, head, closed) {
  const answers = [];
  let at = 0;
  while (at < bytes.length) {
    const end = bytes.indexOf('\r\n\r\n', at);
    if (end < 0) return { answers, rest: true };
    const lines = bytes.subarray(at, end).toString('latin1').split('\r\n');
    const status = /^HTTP\/1\.[01] (\d{3}) /.exec(lines[0]);
    if (!status) throw new Error(`not a status line: ${JSON.stringify(lines[0])}`);
    const headers = Object.fromEntries(lines.slice(1).map(l => {
      const colon = l.indexOf(':');
      return [l.slice(0, colon).toLowerCase(), l.slice(colon + 1).trim()];
    }));
    const code = Number(status[1]);
    let length = 0;
    if (code >= 200 && code !== 304 && !head) {
      if (/chunked/i.test(headers['transfer-encoding'] || '')) {
        // Chunks to the last (size 0); their sizes and bytes are not looked into further.
        const last = bytes.indexOf('\r\n0\r\n\r\n', end + 2);
        if (last < 0) return { answers, rest: true };
        length = last + 7 - (end + 4);
      } else if ('content-length' in headers) length = Number(headers['content-length']);
      else if (closed) length = bytes.length - end - 4;
      else return { answers, rest: true };
    }
    if (end + 4 + length > bytes.length) return { answers, rest: true };
    answers.push({ status: code, headers, body: bytes.subarray(end + 4, end + 4 + length) });
    at = end + 4 + length;
  }
  return { answers, rest: false };
}
const finalAnswers = parsed => parsed.answers.filter(a => a.status >= 200);

// Sends the bytes on a connection of their own (half-closed after them when `end`) and
// resolves to what came back: once `wanted` final answers are whole, or the server closed.
function exchange(port, bytes, { end = false, head = false, wanted = 1 } = {}) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let received = Buffer.alloc(0);
    const socket = net.connect({ host: '127.0.0.1', port });
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`neither ${wanted} answers nor the connection's end within ` +
        `${requestBoundMs / 1000} s (${received.length} bytes came)`));
    }, requestBoundMs);
    const finish = closed => {
      clearTimeout(timer);
      socket.destroy();
      try {
        const parsed = answersIn(received, head, closed);
        if (parsed.rest) throw new Error(`an answer cut short: ${received.length} bytes`);
        resolve(parsed);
      } catch (error) {
        reject(error);
      }
    };
    socket.on('data', chunk => {
      chunks.push(chunk);
      received = Buffer.concat(chunks);
      try {
        const parsed = answersIn(received, head, false);
        if (!parsed.rest && finalAnswers(parsed).length >= wanted) finish(false);
      } catch {
        finish(true);  // said again, with the whole, at the close
      }
    });
    // A reset after the server's answer (it closes on a request it will not read) still counts.
    socket.on('error', () => {});
    socket.on('close', () => finish(true));
    if (end) socket.end(bytes);
    else socket.write(bytes);
  });
}

// ---- The server, as scripts/web.sh serve starts it, on a free port.
async function startServer() {
  for (let attempt = 0; ; ++attempt) {
    const port = await new Promise(resolve => {
      const probe = net.createServer().listen(0, '127.0.0.1', () => {
        const { port } = probe.address();
        probe.close(() => resolve(port));
      });
    });
    const child = spawn(process.execPath, [serverScript, site, String(port)],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    const said = { out: '', err: '' };
    child.stdout.on('data', d => { said.out += d; });
    child.stderr.on('data', d => { said.err += d; });
    const listening = await new Promise(resolve => {
      child.stdout.on('data', () => {
        if (said.out.includes(`serving the demo at http://127.0.0.1:${port}/`)) resolve(true);
      });
      child.on('exit', () => resolve(false));
    });
    if (listening) return { child, port, said };
    // Another process took the port between the probe and the start.
    if (attempt === 5 || !/in use/.test(said.err)) throw new Error(`server.mjs did not start: ${said.err}`);
  }
}

const { child, port, said } = await startServer();
process.on('exit', () => child.kill());
let exited = null;
const exit = new Promise(resolve => child.on('exit', (code, signal) => {
  exited = `ended with status ${code}`;
  resolve(signal);
}));

const faults = [];
const tally = {};
// Counts a request of a kind and the answers it got ('closed' for none).
const note = (kind, results) => {
  tally[kind] ??= { sent: 0, results: {} };
  tally[kind].sent += 1;
  for (const r of results) tally[kind].results[r] = (tally[kind].results[r] || 0) + 1;
};
const shown = bytes => JSON.stringify(bytes.subarray(0, 120).toString('latin1')) +
  (bytes.length > 120 ? ` (${bytes.length} bytes)` : '');

async function probe(after) {
  const answers = finalAnswers(await exchange(port, raw(request('/index.html'))));
  if (answers.length !== 1 || answers[0].status !== 200 || !answers[0].body.equals(files['index.html'])) {
    throw new Error(`after ${after}, GET /index.html was not answered with the page`);
  }
}

async function check(kind, made) {
  const wanted = made.responses === undefined ? 1 : made.responses;
  let parsed;
  try {
    parsed = await exchange(port, made.bytes, { end: made.end, head: made.head, wanted: wanted || 1 });
  } catch (error) {
    throw new Error(`${kind} request ${shown(made.bytes)}: ${error.message}`);
  }
  if (exited) throw new Error(`the server ${exited} after the ${kind} request ${shown(made.bytes)}: ${said.err}`);
  // (An interim 100 Continue comes before the answer.)
  const answers = finalAnswers(parsed);
  if (answers.length === 0) {
    if (!made.closed) throw new Error(`${kind} request ${shown(made.bytes)}: closed without an answer`);
    note(kind, ['closed']);
    return;
  }
  if (wanted !== null && answers.length !== wanted) {
    throw new Error(`${kind} request ${shown(made.bytes)}: ${answers.length} answers, not ${wanted}`);
  }
  note(kind, answers.map(a => String(a.status)));
  for (const a of answers) {
    if (a.status >= 500 || !made.allowed.includes(a.status)) {
      throw new Error(`${kind} request ${shown(made.bytes)}: answered ${a.status}, not ` +
        `${made.allowed.join(' or ')}`);
    }
    if (a.status === 200 && !made.head && !served.some(f => f.equals(a.body))) {
      throw new Error(`${kind} request ${shown(made.bytes)}: 200 with ${a.body.length} bytes that ` +
        'are no file of the folder');
    }
  }
}

const started = performance.now();
let next = 0;
let done = 0;
async function worker() {
  while (next < count && faults.length === 0) {
    const i = next++;
    const kind = i < known.length ? 'known' : pick(drawn);
    const made = i < known.length ? known[i] : kinds[kind]();
    try {
      await check(kind, made);
      if (++done % 500 === 0) await probe(`${done} requests`);
    } catch (error) {
      faults.push(error.message);
    }
  }
}
let runTimer;
try {
  await Promise.race([
    Promise.all(Array.from({ length: parallel }, worker)),
    new Promise((_, reject) => {
      runTimer = setTimeout(() => reject(new Error(`the run was still going after ` +
        `${runBoundMs / 1000} s: ${done} of ${count} requests answered`)), runBoundMs);
    }),
  ]);
  if (faults.length === 0) await probe('the whole run');
} catch (error) {
  faults.push(error.message);
} finally {
  clearTimeout(runTimer);
}
const seconds = (performance.now() - started) / 1000;

// A handler's own error (a route that throws, as none of the requests above could make one) is
// answered 500 and said on standard error, and the server serves the next request.
{
  let throwing = true;
  const server = await serveSite(site, { route: () => {
    if (throwing) throw new Error('a planted fault');
  } });
  const port = new URL(server.url).port;
  const said = [];
  const write = console.error;
  console.error = line => said.push(line);
  try {
    const first = finalAnswers(await exchange(port, raw(request('/index.html'))));
    throwing = false;
    const second = finalAnswers(await exchange(port, raw(request('/index.html'))));
    if (first.length !== 1 || first[0].status !== 500 || !said.some(l => /a planted fault/.test(l))) {
      faults.push(`a handler that throws: answered ${first.map(a => a.status)}, said '${said}'`);
    }
    if (second.length !== 1 || second[0].status !== 200) {
      faults.push(`after a handler that threw: answered ${second.map(a => a.status)}`);
    }
  } finally {
    console.error = write;
    await server.close();
  }
}
child.kill();
// Ended by the kill, it was alive to the last; else a request ended it.
if (await exit !== 'SIGTERM') {
  const why = /^\w*Error\b.*$/m.exec(said.err);
  faults.unshift(`the server ${exited} during the run: ${why ? why[0] : said.err.slice(0, 2000)}`);
} else if (said.err.trim() !== '') {
  faults.push(`the server wrote errors: ${said.err.slice(0, 2000)}`);
}

console.log(`server fuzz: ${done} requests (seed ${seed}) in ${seconds.toFixed(1)} s, ${parallel} at a time`);
for (const [kind, { sent, results }] of Object.entries(tally).sort()) {
  const answered = Object.entries(results).map(([r, n]) => `${r} x${n}`).join(', ');
  console.log(`  ${kind.padEnd(17)} ${String(sent).padStart(5)}  ${answered}`);
}
for (const fault of faults.slice(0, 10)) console.log(`FAIL ${fault}`);
process.exit(faults.length === 0 ? 0 : 1);
