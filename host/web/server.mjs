// A static server for the built page (scripts/web.sh serve, and the web tests and benches):
//   node host/web/server.mjs SITE_DIR PORT
// serves SITE_DIR on 127.0.0.1: a path ending in '/' is its index.html, anything missing or
// outside the folder is 404. A file with a compressed copy beside it (NAME.br and NAME.gz, which
// scripts/web.sh build writes) is sent as that copy with its Content-Encoding to a browser that
// accepts it, Brotli (the smaller) before gzip.
// Every answer carries the two headers that make the page cross-origin isolated, which gives
// it a clock with fine steps (performance.now), and asks the browser to check for a newer file
// before using a kept one (an unchanged one is answered 304). A busy port is said in one line,
// with exit status 1.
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

// Serves the folder `site` on 127.0.0.1 at `port` (0: a free one). `route(name)`, given the
// decoded path name of a request, may change what is served: it returns nothing for the
// default, another path name to serve from the folder instead, or { file, body } to send that
// file (from anywhere), with `body` in place of its content when given. Resolves to
// { url, server, close } once listening; url ends in '/'. Rejects with the listen error.
export async function serveSite(site, { port = 0, route = () => undefined } = {}) {
  const root = path.resolve(site);
  const server = http.createServer((request, response) => {
    const fail = status => {
      response.writeHead(status, { 'Content-Type': 'text/plain', ...isolationHeaders });
      response.end(`${status} ${http.STATUS_CODES[status]}\n`);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      fail(405);
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      fail(400);
      return;
    }
    let answer = route(name);
    if (typeof answer === 'string') {
      name = answer;
      answer = undefined;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = answer ? answer.file : path.join(root, path.normalize(name));
    if (!answer && !file.startsWith(root + path.sep)) {
      fail(404);
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
      ...isolationHeaders,
    };
    const send = (error, data) => {
      if (error) {
        fail(error.code === 'ENOENT' || error.code === 'EISDIR' || error.code === 'ENOTDIR' ? 404 : 500);
        return;
      }
      headers['Content-Length'] = data.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : data);
    };
    if (answer && answer.body !== undefined) {
      send(null, Buffer.from(answer.body));
      return;
    }
    const coding = fs.existsSync(file) ? codings.find(c =>
      accepts(request, c.name) && fs.existsSync(file + c.suffix)) : undefined;
    const sent = coding ? file + coding.suffix : file;
    fs.stat(sent, (error, stat) => {
      if (error || !stat.isFile()) {
        send(error || Object.assign(new Error('not a file'), { code: 'EISDIR' }));
        return;
      }
      if (coding) headers['Content-Encoding'] = coding.name;
      headers.ETag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}` +
        `${coding ? '-' + coding.name : ''}"`;
      if (request.headers['if-none-match'] === headers.ETag) {
        delete headers['Content-Type'];
        response.writeHead(304, headers);
        response.end();
        return;
      }
      fs.readFile(sent, send);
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
