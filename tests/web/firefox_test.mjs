// One case of the web page in a second engine, Firefox ESR (Debian's firefox-esr), driven over
// WebDriver BiDi by puppeteer-core and checked against the capture tool:
//   node firefox_test.mjs SITE_DIR DEMO_CAPTURE CASE     (CASE: a name in firefox_cases.mjs)
// Serves SITE_DIR on 127.0.0.1 (a free port) and starts Firefox headless on a fresh profile
// that reaches nothing but that port; the browser and its profile are gone when this ends, by
// a pass, a fail or a signal. Exit status 1 when the case fails.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Captures, serveSite } from './harness.mjs';
import firefoxCases from './firefox_cases.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { default: puppeteer } = await import(
  path.join(here, 'node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));
const firefoxPath = '/usr/bin/firefox-esr';

const [site, capture, name] = process.argv.slice(2);
const cases = firefoxCases({});
if (!site || !capture || !(name in cases)) {
  console.error(`usage: node firefox_test.mjs SITE_DIR DEMO_CAPTURE CASE (${Object.keys(cases).join(', ')})`);
  process.exit(2);
}

// Everything this run makes: the capture tool's pictures and the browsers' profiles.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-firefox-'));
// The processes started below `pid`, from /proc (Firefox's own, and its content processes).
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  for (let next = [pid]; next.length > 0;) {
    next = next.flatMap(p => children.get(p) || []);
    found.push(...next);
  }
  return found;
}

// Ends every process this run started that still runs (a browser being launched included) and
// removes `work`, with the profiles in it.
function cleanUp() {
  for (const pid of descendants(process.pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  fs.rmSync(work, { recursive: true, force: true, maxRetries: 5 });
}
process.on('exit', cleanUp);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => process.exit(1));
}

// What keeps the profile off the network: every name resolves to 127.0.0.1 without a DNS query
// (Firefox's own fetches, such as its remote settings, look names up even past a proxy), every
// address but the loopback goes to a proxy that is not there (port 9 on 127.0.0.1 refuses), no
// DNS over HTTPS, and the background fetches that can be turned off (captive portal,
// connectivity, telemetry, region, updates) are.
const offline = {
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': 9,
  'network.proxy.socks': '127.0.0.1', 'network.proxy.socks_port': 9,
  'network.proxy.no_proxies_on': '127.0.0.1, localhost',
  'network.proxy.allow_hijacking_localhost': false,
  'network.trr.mode': 5,
  'network.dns.forceResolve': '127.0.0.1',
  'network.proxy.socks_remote_dns': true,
  'network.dns.use_https_rr_as_altsvc': false,
  'network.dns.native_https_query': false,
  'network.dns.echconfig.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'toolkit.telemetry.enabled': false, 'toolkit.telemetry.server': '',
  'datareporting.healthreport.uploadEnabled': false,
  'browser.region.network.url': '', 'browser.region.update.enabled': false,
  'app.update.auto': false, 'app.update.enabled': false,
  'extensions.blocklist.enabled': false,
  'browser.aboutHomeSnippets.updateUrl': '',
  'browser.ping-centre.telemetry': false,
};

// Firefox headless on a profile of its own in `work`; `prefs` are added to the profile's.
async function launch(prefs = {}) {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath, headless: true, userDataDir: profile,
    extraPrefsFirefox: { ...offline, ...prefs },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

const captures = new Captures(capture, work);
const { url, close: closeServer } = await serveSite(site);
const started = performance.now();
let failed = false;
let timer;
try {
  const { browser, close } = await launch();
  try {
    const run = firefoxCases({ browser, launch, url, site, check, captures })[name];
    await Promise.race([run(), new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error('the case was still running after 240 s')), 240_000);
    })]);
  } finally {
    clearTimeout(timer);
    await close();
  }
  console.log(`ok   ${name} (${((performance.now() - started) / 1000).toFixed(1)} s in ` +
    `${spawnSync(firefoxPath, ['--version'], { encoding: 'utf8' }).stdout.trim()})`);
} catch (error) {
  failed = true;
  console.log(`FAIL ${name}: ${process.env.WEB_CASE ? error.stack : error.message}`);
} finally {
  await closeServer();
}
process.exit(failed ? 1 : 0);
