// The web page's cases in Firefox (firefox_test.mjs runs one by name), checked against the
// capture tool as the Chromium cases are: the frames paused at, a key and a tap ending the demo
// with the end screen, the inspector's pages, pause and step, and the failures said on the page.
// Firefox emulates a phone's width and device pixels, but not the rest: no mobile viewport (the
// page keeps the desktop's classic scrollbar), and no touch screen (no coarse pointer, no touch
// points: the page cannot tell). A tap still comes as touch events, from WebDriver's touch input.
import path from 'node:path';
import { serveSite } from './harness.mjs';

const width = 320;
const height = 200;
const pagePixels = width * height;

export default function firefoxCases({ browser, launch, url, site, check, captures }) {
  const pageErrors = [];
  const consoleLines = [];

  // A page at 1280x900 (or `viewport`) whose errors and console lines are kept.
  async function newPage(viewport = { width: 1280, height: 900 }, from = browser) {
    const p = await from.newPage();
    p.on('pageerror', error => pageErrors.push(String(error)));
    p.on('console', message => consoleLines.push(message.text()));
    await p.setViewport(viewport);
    // What a wait allows before it fails: generous, for a machine busy with the other tests.
    p.setDefaultTimeout(90_000);
    return p;
  }
  // A fresh load of the page (a change of the fragment alone would not reload it).
  async function open(p, hash = '') {
    await p.goto('about:blank');
    await p.goto(url + hash);
    await p.waitForFunction(() => window.demo !== undefined);
    await p.evaluate(() => window.demo.ready);
  }
  const noErrors = () => check(pageErrors.length === 0, `errors in the page: ${pageErrors.join('; ')}`);
  const flips = p => p.evaluate(() => window.demo.flips());
  const pausedAt = async (p, k) => {
    await p.waitForFunction(k => window.demo.state() === 'paused' && window.demo.flips() === k, {}, k);
  };

  // The RGBA bytes of the canvas that `expression` names in the page.
  const rgbaOf = (p, expression = 'window.demo.canvas') => p.evaluate(expression => {
    const canvas = new Function(`return ${expression}`)();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, expression).then(b64 => Buffer.from(b64, 'base64'));

  // Checks `count` RGBA pixels against a capture's palette indices (`at(i)` picks index i's).
  function samePixels(rgba, picture, what, count = pagePixels, at = i => i) {
    check(rgba.length === 4 * count, `${what}: ${rgba.length / 4} pixels, not ${count}`);
    let differing = 0;
    let first = -1;
    for (let i = 0; i < count; ++i) {
      const [r, g, b] = picture.palette[picture.data[at(i)]];
      if (rgba[4 * i] !== r || rgba[4 * i + 1] !== g || rgba[4 * i + 2] !== b || rgba[4 * i + 3] !== 255) {
        if (first < 0) first = i;
        ++differing;
      }
    }
    check(differing === 0, `${what}: ${differing} pixels differ from demo-capture (the first ` +
      `is pixel ${first})`);
  }
  const expectFrame = async (p, k) =>
    samePixels(await rgbaOf(p), captures.picture('png', k), `frame ${k}`);

  // The page's end after a key or a tap: the banner on an 80x25 text screen, Run again shown.
  async function expectEndScreen(p) {
    const end = await p.evaluate(() => ({
      text: window.demo.text(), canvasShown: !window.demo.canvas.hidden,
      shown: document.getElementById('text-screen').textContent,
      again: !document.getElementById('again').hidden &&
        document.getElementById('again').getBoundingClientRect().width > 0,
    }));
    const rows = end.text.split('\n');
    check(rows.length === 25 && rows.every(row => row.length === 80), 'not an 80x25 screen');
    check(rows[0].trimEnd() === captures.banner, `row 0 is '${rows[0].trimEnd()}'`);
    check(rows.slice(1).every(row => row.trim() === ''), 'more than the banner on the screen');
    check(!end.canvasShown && end.again, 'the end screen is not shown');
    // The whole screen, or on a small one its top left: the rows and columns in use.
    const shown = end.shown.split('\n');
    check(shown.length <= rows.length && shown.every((line, i) => rows[i].startsWith(line)) &&
      shown[0].trimEnd() === captures.banner, 'the text screen differs from the machine\'s');
  }

  // The inspector's button named `text`, clicked as a person would.
  async function clickButton(p, text) {
    const handle = await p.evaluateHandle(text => Array.from(
      document.querySelectorAll('#inspector button')).find(b => b.textContent === text), text);
    const button = handle.asElement();
    check(button, `the inspector has no button '${text}'`);
    await button.click();
  }
  async function openInspectorAt(p, k) {
    await open(p, `#inspect&pause=${k}`);
    await p.waitForFunction(() => window.inspector !== undefined);
    await p.evaluate(() => window.inspector.ready);
    await pausedAt(p, k);
  }

  // The failure message once it is shown.
  const failureText = async p => {
    await p.waitForSelector('#failure:not([hidden])');
    return p.$eval('#failure', node => node.textContent);
  };

  return {
    async frames() {
      captures.make('png', [0, 1, 37, 359, 360, 361]);
      const p = await newPage();
      await open(p, '#pause=0');
      await pausedAt(p, 0);
      await expectFrame(p, 0);
      for (const k of [1, 37, 359, 360]) {
        check(await p.evaluate(k => window.demo.runTo(k), k) === k, `runTo(${k}) stopped elsewhere`);
        await expectFrame(p, k);
      }
      check(await p.evaluate(() => window.demo.step()) === 361, 'step did not show frame 361');
      await expectFrame(p, 361);
      // Paused in real time, on Firefox's clock and timers: the capture tool's frame of that flip.
      await p.evaluate(() => window.demo.resume());
      await p.waitForFunction(() => window.demo.flips() >= 380);
      const flip = await p.evaluate(() => new Promise(resolve => {
        window.demo.addEventListener('pause', event => resolve(event.detail.flip), { once: true });
        window.demo.pause();
      }));
      await expectFrame(p, flip);
      noErrors();
    },

    async key() {
      const p = await newPage();
      await open(p);
      await p.waitForFunction(() => window.demo.flips() >= 10);
      await p.keyboard.press('x');
      // The demo tests for a key after drawing a pass; a paused one goes on to that test.
      await p.evaluate(() => window.demo.resume());
      await p.waitForFunction(() => window.demo.state() === 'ended');
      const key = await p.evaluate(() => window.demo.keyWaiting());
      check(key === 0x2D78, `x buffered 0x${key.toString(16)}, not 0x2d78`);
      await expectEndScreen(p);
      check(consoleLines.includes(captures.banner), 'the banner is missing from the browser console');
      await p.click('#again');
      await p.waitForFunction(() => window.demo.state() === 'running');
      check(await p.evaluate(() => window.demo.runTo(37)) === 37, 'the second run did not reach frame 37');
      await expectFrame(p, 37);
      noErrors();
    },

    // A phone's width and device pixels (390x844 at 3), and WebDriver's touch input (see above).
    async tap() {
      const p = await newPage({ width: 390, height: 844, hasTouch: true, deviceScaleFactor: 3 });
      check(await p.evaluate(() => devicePixelRatio) === 3, 'not 3 device pixels to the CSS pixel');
      await open(p);
      await p.waitForFunction(() => window.demo.flips() >= 5);
      const box = await p.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { width: r.width, height: r.height };
      });
      check(box.width === 320 && box.height === 240, `the picture is ${box.width}x${box.height}`);
      await p.evaluate(() => {
        window.touches = 0;
        document.getElementById('stage').addEventListener('touchstart', () => ++window.touches);
      });
      await p.tap('#stage');
      await p.waitForFunction(() => window.demo.state() === 'ended');
      check(await p.evaluate(() => window.touches) === 1, 'the tap came as no touch event');
      // The key every host presses to end a run: Escape.
      const key = await p.evaluate(() => window.demo.keyWaiting());
      check(key === 0x011B, `the tap buffered 0x${key.toString(16)}, not Escape`);
      await expectEndScreen(p);
      await p.tap('#again');
      await p.waitForFunction(() => window.demo.state() === 'running' && window.demo.flips() > 3);
      // With the inspector open the page scrolls; Firefox's scrollbar takes from the width.
      await p.tap('#inspect-toggle');
      await p.waitForFunction(() => window.inspector !== undefined && window.inspector.isOpen());
      await p.evaluate(() => window.inspector.ready);
      const layout = await p.evaluate(() => {
        const picture = document.getElementById('screen').getBoundingClientRect();
        return { scrollbar: innerWidth - document.documentElement.clientWidth,
          offCentre: picture.left + picture.width / 2 - innerWidth / 2,
          sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth };
      });
      console.log(`     at 390 px with the inspector open: a ${layout.scrollbar} px scrollbar, the ` +
        `picture ${layout.offCentre} px off the window's centre`);
      check(layout.sideways <= 0, `with the inspector open ${layout.sideways} px overflow sideways`);
      noErrors();
    },

    async inspector() {
      const k = 37;
      const p = await newPage();
      await openInspectorAt(p, k);
      const vram = captures.picture('vram', k);
      const shown = await p.evaluate(() => {
        window.inspector.refresh();
        const m = window.demo.module;
        const bytes = (pointer, n) => Array.from(m.HEAPU8.subarray(pointer, pointer + n));
        return { pages: [0, 1].map(i => bytes(m._inspector_page(i, 0), 64000)),
          dac: bytes(m._inspector_dac(), 768), planePage: window.inspector.planesPage(),
          shownPage: m._inspector_shown_page() };
      });
      for (let i = 0; i < 2; ++i) {
        const want = vram.data.subarray(i * pagePixels, (i + 1) * pagePixels);
        check(shown.pages[i].every((v, j) => v === want[j]), `page ${i} differs from --vram ${k}`);
        samePixels(await rgbaOf(p, `window.inspector.pageCanvas(${i})`),
          vram, `page ${i}'s canvas`, pagePixels, j => i * pagePixels + j);
      }
      for (let plane = 0; plane < 4; ++plane) {
        samePixels(await rgbaOf(p, `window.inspector.planeCanvas(${plane})`),
          vram, `plane ${plane}'s canvas`, 16000, c => shown.planePage * pagePixels + 4 * c + plane);
      }
      const widen = v => ((v << 2) | (v >> 4)) & 0xFF;
      check(shown.dac.map(widen).every((v, i) => v === vram.palette[Math.floor(i / 3)][i % 3]),
        'the DAC differs from the capture tool\'s palette');
      samePixels(await rgbaOf(p, 'window.inspector.palette()'),
        { data: [...Array(256).keys()], palette: vram.palette }, 'the palette grid', 256);
      check(shown.shownPage === (k - 1) % 2, `page ${shown.shownPage} is marked shown`);
      await expectFrame(p, k);
      noErrors();
    },

    async step() {
      const k = 37;
      const p = await newPage();
      await openInspectorAt(p, k);
      await clickButton(p, 'Step pass');
      await pausedAt(p, k + 1);
      await expectFrame(p, k + 1);
      const pass = await p.evaluate(() => { window.inspector.refresh(); return window.inspector.pass(); });
      check(pass.beginFrame === k && pass.endFrame === k + 1 && pass.complete,
        `the last pass ran from frame ${pass.beginFrame} to ${pass.endFrame}`);
      // Resume and Pause by the panel's button, then S steps by the key.
      await clickButton(p, 'Resume');
      await p.waitForFunction(k => window.demo.state() === 'running' && window.demo.flips() > k + 5, {}, k + 1);
      await p.evaluate(() => {
        window.pausedFlip = new Promise(resolve =>
          window.demo.addEventListener('pause', event => resolve(event.detail.flip), { once: true }));
      });
      await clickButton(p, 'Pause');
      const at = await p.evaluate(() => window.pausedFlip);
      await pausedAt(p, at);
      await expectFrame(p, at);
      await p.focus('#inspector');
      await p.keyboard.press('s');
      await pausedAt(p, at + 1);
      await expectFrame(p, at + 1);
      check(await p.evaluate(() => window.demo.keyWaiting()) === 0, 'a key of the panel reached the PC');
      noErrors();
    },

    async failures() {
      const fresh = async () => {
        const context = await browser.createBrowserContext();
        return { context, p: await newPage(undefined, context) };
      };
      let { context, p } = await fresh();
      await p.goto('file://' + path.resolve(site, 'index.html'));
      const local = await failureText(p);
      check(/must come from a web server/.test(local) && /scripts\/web\.sh serve/.test(local),
        `file://: '${local}'`);
      await context.close();
      for (const file of ['demo.wasm', 'demo.js', 'keys.js', 'page.js']) {
        const server = await serveSite(site, {
          route: name => (name === `/${file}` ? { file: path.join(site, 'missing', file) } : undefined),
        });
        try {
          ({ context, p } = await fresh());
          await p.goto(server.url);
          const said = await failureText(p);
          check(said.includes(`${file} did not load`) && said.includes('404'), `without ${file}: '${said}'`);
          check(await p.$eval('#screen', node => !node.checkVisibility()),
            `without ${file} the black picture is still shown`);
          await context.close();
        } finally {
          await server.close();
        }
      }
      ({ context, p } = await fresh());
      await p.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
      await p.goto(url);
      const noWasm = await failureText(p);
      check(/runs no WebAssembly/.test(noWasm), `without WebAssembly: '${noWasm}'`);
      await context.close();
      // WebDriver BiDi has no switch for scripts: a browser of its own with them turned off.
      const off = await launch({ 'javascript.enabled': false });
      try {
        const q = await off.browser.newPage();
        q.setDefaultTimeout(90_000);
        await q.goto(url);
        const said = await q.$eval('.noscript', node => ({ text: node.textContent,
          shown: node.getBoundingClientRect().height > 0 }));
        check(said.shown && /JavaScript/.test(said.text), `no scripts: '${said.text}'`);
      } finally {
        await off.close();
      }
    },
  };
}
