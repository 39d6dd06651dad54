// A static server for the built page (scripts/web.sh serve, and the web tests and benches):
//   node host/web/server.mjs SITE_DIR PORT
// serves SITE_DIR on 127.0.0.1: a path ending in '/' is its index.html, anything missing or
// outside the folder is 404. A file with a compressed copy beside it (NAME.br and NAME.gz, which
// scripts/web.sh build writes) is sent as that copy with its Content-Encoding to a browser that
// accepts it, Brotli (the smaller) before gzip.
// Every answer carries the two headers that make the page cross-origin isolated, which gives
// it a clock with fine steps (performance.now), and asks the browser to check for a newer file
// before using a kept one (an unchanged one is answered 304). A request target is decoded and
// checked before it reaches the file system: a malformed one is 400, an over-long one 414, a
// method other than GET and HEAD 405; no request stops the server. A busy port is said in one
// line, with exit status 1.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
};
export const isolationHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// The content codings of the copies scripts/web.sh writes, best first, with their suffixes.
const codings = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];

// Whether Accept-Encoding names `wanted` (or '*') with a weight above 0.
function accepts(request, wanted) {
  return (request.headers['accept-encoding'] || '').split(',').some(item => {
    const [coding, ...parameters] = item.split(';').map(part => part.trim().toLowerCase());
    const weight = parameters.find(p => p.startsWith('q='));
    return (coding === wanted || coding === '*') && (!weight || Number(weight.slice(2)) > 0);
  });
}

// The longest request target answered (a longer one is 414), and the longest name of one file
// or folder the file system takes (a longer one names no file: 404).
const longestTarget = 2048;
const longestName = 255;

// The decoded path name of a request target ('/...' or 'http://host/...'), or the status that
// answers a target that names no file: 414 too long, 400 malformed (a bad or incomplete
// escape, a control character such as NUL, a target of another form). Checked before any of it
// reaches the file system.
export function pathOf(target) {
  if (target.length > longestTarget) return { status: 414 };
  let raw;
  if (target.startsWith('/')) {
    raw = target.split('?', 1)[0];
  } else if (/^https?:\/\//i.test(target)) {
    try {
      raw = new URL(target).pathname;
    } catch {
      return { status: 400 };
    }
  } else {
    return { status: 400 };
  }
  let name;
  try {
    name = decodeURIComponent(raw);
  } catch {
    return { status: 400 };
  }
  if (/[\u0000-\u001f\u007f]/.test(name)) return { status: 400 };
  return { name };
}

// The file system's answers that mean the request names no file it can serve.
const notFound = new Set(['ENOENT', 'ENOTDIR', 'EISDIR', 'ENAMETOOLONG', 'ELOOP', 'EACCES',
  'EPERM']);

// Serves the folder `site` on 127.0.0.1 at `port` (0: a free one). `route(name)`, given the
// decoded path name of a request, may change what is served: it returns nothing for the
// default, another path name to serve from the folder instead, or { file, body } to send that
// file (from anywhere), with `body` in place of its content when given. Resolves to
// { url, server, close } once listening; url ends in '/'. Rejects with the listen error.
// No request ends the server: each is answered (an error of its own handling as 500, or the
// connection closed when the answer had begun), and a malformed one as node's parser answers.
export async function serveSite(site, { port = 0, route = () => undefined } = {}) {
  const root = path.resolve(site);

  async function answer(request, response) {
    const fail = status => {
      const text = `${status} ${http.STATUS_CODES[status]}\n`;
      response.writeHead(status, { 'Content-Type': 'text/plain', 'Content-Length': text.length,
        ...isolationHeaders, ...(status === 405 ? { Allow: 'GET, HEAD' } : {}) });
      response.end(request.method === 'HEAD' ? undefined : text);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      fail(405);
      return;
    }
    const asked = pathOf(request.url);
    if (asked.status) {
      fail(asked.status);
      return;
    }
    let name = asked.name;
    let routed = route(name);
    if (typeof routed === 'string') {
      name = routed;
      routed = undefined;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = routed ? routed.file : path.join(root, path.normalize(name));
    if (!routed && (!file.startsWith(root + path.sep) ||
        name.split('/').some(part => Buffer.byteLength(part) > longestName))) {
      fail(404);
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
      ...isolationHeaders,
    };
    const send = data => {
      headers['Content-Length'] = data.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : data);
    };
    if (routed && routed.body !== undefined) {
      send(Buffer.from(routed.body));
      return;
    }
    // The file, or the best compressed copy of it the client takes.
    const fileOf = async name => {
      try {
        const stat = await fs.promises.stat(name);
        return stat.isFile() ? stat : undefined;
      } catch (error) {
        if (notFound.has(error.code)) return undefined;
        throw error;
      }
    };
    const stat = await fileOf(file);
    if (!stat) {
      fail(404);
      return;
    }
    let sent = { name: file, stat };
    for (const c of codings) {
      if (!accepts(request, c.name)) continue;
      const copy = await fileOf(file + c.suffix);
      if (copy) {
        sent = { name: file + c.suffix, stat: copy, coding: c.name };
        break;
      }
    }
    if (sent.coding) headers['Content-Encoding'] = sent.coding;
    headers.ETag = `"${sent.stat.size.toString(16)}-${Math.floor(sent.stat.mtimeMs).toString(16)}` +
      `${sent.coding ? '-' + sent.coding : ''}"`;
    if (request.headers['if-none-match'] === headers.ETag) {
      delete headers['Content-Type'];
      response.writeHead(304, headers);
      response.end();
      return;
    }
    let data;
    try {
      data = await fs.promises.readFile(sent.name);
    } catch (error) {
      if (!notFound.has(error.code)) throw error;
      fail(404);  // removed or replaced since the stat
      return;
    }
    send(data);
  }

  const server = http.createServer((request, response) => {
    answer(request, response).catch(error => {
      console.error(`server.mjs: ${request.method} ${JSON.stringify(request.url).slice(0, 200)}: ` +
        `${error.stack || error}`);
      if (response.headersSent) {
        response.destroy();
        return;
      }
      response.writeHead(500, { 'Content-Type': 'text/plain', ...isolationHeaders });
      response.end('500 Internal Server Error\n');
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    server,
    close: () => new Promise(resolve => server.close(resolve)),
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site, portText] = process.argv.slice(2);
  const port = Number(portText);
  if (!site || !Number.isInteger(port) || port < 1 || port > 65535) {
    console.error('usage: node server.mjs SITE_DIR PORT (1 to 65535)');
    process.exit(2);
  }
  try {
    const { url } = await serveSite(site, { port });
    console.log(`serving the demo at ${url} (Ctrl+C ends)`);
  } catch (error) {
    const why = error.code === 'EADDRINUSE' ? 'is in use: give another, as in ' +
      `scripts/web.sh serve ${port < 65535 ? port + 1 : 8000}` : error.code === 'EACCES' ?
      'is not allowed to this user: give one above 1023' : `cannot be served: ${error.message}`;
    console.error(`web.sh serve: port ${port} on 127.0.0.1 ${why}`);
    process.exit(1);
  }
}
