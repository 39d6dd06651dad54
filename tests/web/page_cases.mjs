// The page as people meet it (web_test.mjs runs these with its helpers): a phone with touch, the
// keyboard alone, browser shortcuts, small windows, failures said on the page, the paused badge
// and the address, far frames, the slowness note, Save picture against the capture tool, and
// the serving (compression, cross-origin isolation, the first load's size, a busy port, what the
// server says for each port it cannot serve on).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { decodePng, serveSite } from './harness.mjs';

// What a phone's browser reports: 390x844 CSS pixels at 3 device pixels each, touch.
export const phone = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/126.0.0.0 Mobile Safari/537.36',
};
// The same phone held sideways.
const phoneLandscape = { ...phone, viewport: { width: 844, height: 390 } };
// The most the first load may send over the wire with the inspector closed.
const firstLoadLimit = 60_000;
// The smallest text the end screen may draw, in CSS pixels.
const readableText = 12;

export default function pageCases({ browser, page, url, site, root, open, check, captures }) {
  // A page in a context of its own (a phone, a server that lacks a file); fails on its errors.
  async function inContext(options, body, { errorsExpected = false } = {}) {
    const context = await browser.newContext(options);
    try {
      const other = await context.newPage();
      const errors = [];
      other.on('pageerror', error => errors.push(String(error)));
      await body(other);
      check(errorsExpected || errors.length === 0, `errors in the page: ${errors.join('; ')}`);
    } finally {
      await context.close();
    }
  }
  const started = p => p.waitForFunction(() => window.demo !== undefined)
    .then(() => p.evaluate(() => window.demo.started));
  const state = p => p.evaluate(() => window.demo.state());
  const box = (p, selector) => p.locator(selector).boundingBox();
  const overflow = p => p.evaluate(() =>
    document.documentElement.scrollWidth - document.documentElement.clientWidth);
  // The text of the page's failure message once it is shown.
  const failureText = async p => {
    await p.waitForSelector('#failure:not([hidden])', { timeout: 60_000 });
    return p.textContent('#failure');
  };
  // Waits for the page's message line to match; the bound is generous, and said when reached.
  const messageMatching = async (p, pattern, timeout = 60_000) => {
    try {
      await p.waitForFunction(
        source => new RegExp(source).test(document.getElementById('message').textContent),
        pattern.source, { timeout });
    } catch (error) {
      const said = await p.textContent('#message').catch(() => '(the page is gone)');
      throw new Error(`no message matching ${pattern} within ${timeout / 1000} s; it reads ` +
        `'${said}' (${error.message.split('\n')[0]})`);
    }
  };
  // A server in front of the page's that sends the page's HTML a line at a time, `pauseMs`
  // apart, as a slow line does: the browser may paint the document at any point of it. The rest
  // it passes on as the page's server answers it. Resolves to { url, close }.
  const lineByLine = pauseMs => new Promise(resolve => {
    const front = http.createServer((request, response) => {
      const whole = request.url === '/';
      const headers = { ...request.headers, host: new URL(url).host };
      if (whole) headers['accept-encoding'] = 'identity';
      http.get(new URL(request.url, url), { headers }, answer => {
        response.writeHead(answer.statusCode, answer.headers);
        if (!whole) {
          answer.pipe(response);
          return;
        }
        const parts = [];
        answer.on('data', part => parts.push(part));
        answer.on('end', async () => {
          for (const line of Buffer.concat(parts).toString('utf8').split(/(?<=\n)/)) {
            response.write(line);
            await new Promise(done => setTimeout(done, pauseMs));
          }
          response.end();
        });
      });
    }).listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${front.address().port}/`,
      close: () => new Promise(done => { front.closeAllConnections(); front.close(done); }),
    }));
  });
  const panelReady = p => p.waitForFunction(() => window.inspector !== undefined)
    .then(() => p.evaluate(() => window.inspector.ready))
    .then(() => p.evaluate(() => window.inspector.settled()));
  // Whether two boxes overlap.
  const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
    b.y < a.y + a.height;
  // The badge: where it is, and whether its button's word stands on one line, whole.
  const badgeSeen = p => p.evaluate(() => {
    const r = node => { const b = node.getBoundingClientRect();
      return { x: b.x, y: b.y, width: b.width, height: b.height }; };
    const button = document.getElementById('badge-button');
    const range = document.createRange();
    range.selectNodeContents(button);
    return { badge: r(document.getElementById('badge')), screen: r(window.demo.canvas),
      lines: new Set(Array.from(range.getClientRects(), line => Math.round(line.top))).size,
      word: button.textContent };
  });
  // The end screen as drawn: its font, whether its text fits its box, and its text.
  const endScreen = p => p.evaluate(() => {
    const node = document.getElementById('text-screen');
    return { font: parseFloat(getComputedStyle(node).fontSize), text: node.textContent,
      fits: node.scrollWidth <= node.clientWidth && node.scrollHeight <= node.clientHeight,
      visible: node.checkVisibility() };
  });
  // axe-core's findings on the page as it stands, as 'rule (impact): elements' lines.
  const axeSource = fs.readFileSync(path.join(root, 'tests/web/node_modules/axe-core/axe.min.js'),
    'utf8');
  async function axeFindings(p) {
    if (!await p.evaluate(() => window.axe !== undefined)) await p.evaluate(axeSource);
    const found = await p.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    return found.violations.map(v => `${v.id} (${v.impact}): ` +
      v.nodes.map(n => n.target.join(' ')).join(', '));
  }

  return {
    phone: ['phone: a tap ends the demo, Run again by tap, nothing sideways, the inspector below', async () => {
      await inContext(phone, async p => {
        await p.goto(url);
        await started(p);
        await p.waitForFunction(() => window.demo.flips() >= 5);
        const picture = await box(p, '#screen');
        // 390 CSS pixels are 1170 device pixels: three whole steps of 320.
        check(picture.width === 320 && picture.height === 240, `the picture is ${picture.width}x` +
          `${picture.height}, not 320x240`);
        const bar = await box(p, '#bar');
        check(bar.height <= 844 / 5, `the footer takes ${bar.height} of 844 px`);
        check(bar.y >= picture.y + picture.height, 'the footer covers the picture');
        check(await overflow(p) <= 0, `${await overflow(p)} px overflow sideways`);

        await p.tap('#stage');
        await p.waitForFunction(() => window.demo.state() === 'ended');
        // The key every host presses to end a run: Escape.
        const tapped = await p.evaluate(() => window.demo.keyWaiting());
        check(tapped === 0x011B, `the tap buffered 0x${tapped.toString(16)}, not Escape`);
        check(await p.isVisible('#text-screen') && await p.isVisible('#again'), 'no end screen');
        check(await overflow(p) <= 0, 'the end screen overflows sideways');
        await p.tap('#again');
        await p.waitForFunction(() => window.demo.state() === 'running' && window.demo.flips() > 3);

        await p.tap('#inspect-toggle');
        await p.waitForFunction(() => window.inspector !== undefined && window.inspector.isOpen());
        await p.evaluate(() => window.inspector.ready);
        const after = await box(p, '#screen');
        const side = await box(p, '#side');
        check(after.width >= picture.width && after.height >= picture.height,
          `with the inspector open the picture is ${after.width}x${after.height}`);
        check(side.y >= after.y + after.height - 1, 'the inspector is not below the picture');
        check(side.width <= 390, `the inspector is ${side.width} px wide`);
        check(await overflow(p) <= 0, `with the inspector open ${await overflow(p)} px overflow`);
        check(await p.evaluate(() => document.documentElement.scrollHeight > innerHeight),
          'the page does not scroll to the inspector');
        await p.locator('#side').getByRole('button', { name: /^Pause/ }).first().tap();
        await p.waitForFunction(() => window.demo.state() === 'paused');
        check(await p.evaluate(() => window.demo.keyWaiting()) === 0, 'the panel\'s tap reached the PC');
      });
    }],

    phone_inspector: ['phone with the inspector: the footer stays in view, a tap names a pixel, End demo ends, the end screen is readable, upright and sideways', async () => {
      for (const [device, where] of [[phone, 'upright'], [phoneLandscape, 'sideways']]) {
        const { width, height } = device.viewport;
        await inContext(device, async p => {
          await p.goto(url + '#inspect&pause=300');
          await panelReady(p);
          // The controls are in view wherever the page is scrolled to.
          for (const scroll of [0, 1500, 1e6]) {
            await p.evaluate(y => window.scrollTo(0, y), scroll);
            for (const id of ['end', 'inspect-toggle', 'copy-link', 'save-picture']) {
              const b = await box(p, '#' + id);
              check(b && b.y >= 0 && b.y + b.height <= height + 0.5,
                `${where}, scrolled to ${scroll}: #${id} is out of view (${JSON.stringify(b)})`);
            }
          }
          check(await overflow(p) <= 0, `${where}: ${await overflow(p)} px overflow sideways`);
          // The span slider takes a finger: most of the panel's width, a fingertip high.
          const slider = await box(p, '#insp-span');
          check(slider.width >= 0.8 * Math.min(width, 390) && slider.height >= 40,
            `${where}: the span slider is ${slider.width}x${slider.height}`);
          const seen = await badgeSeen(p);
          check(!overlap(seen.badge, seen.screen) && seen.lines === 1,
            `${where}: the badge ${JSON.stringify(seen)}`);

          // A tap on the picture names a pixel, and the demo stays paused.
          await p.evaluate(() => window.scrollTo(0, 0));
          const picture = await box(p, '#screen');
          await p.touchscreen.tap(picture.x + picture.width / 2, picture.y + picture.height / 2);
          await p.waitForFunction(() => /^x 1[56]\d, y (9\d|10\d): colour/
            .test(document.getElementById('insp-pointer').textContent));
          check(await state(p) === 'paused' && await p.evaluate(() => window.demo.keyWaiting()) === 0,
            `${where}: the tap on the picture reached the PC`);

          await p.tap('#end');
          await p.waitForFunction(() => window.demo.state() === 'ended');
          check(await p.evaluate(() => window.demo.keyWaiting()) === 0x011B, `${where}: End demo ` +
            'did not press Escape');
          check(await p.isHidden('#end') && await p.isVisible('#again'), `${where}: after the end`);
          // Closed again: the end screen, readable.
          await p.tap('#inspect-toggle');
          await p.waitForFunction(() => !window.inspector.isOpen());
          const screen = await endScreen(p);
          check(screen.visible && screen.text.includes(captures.banner) && screen.fits &&
            screen.font >= readableText, `${where}: the end screen ${JSON.stringify(screen)}`);
        });
      }
    }],

    end_screen_fits: ['the end screen fits its box and is readable, from a phone to 1920x1080', async () => {
      // [viewport, device pixels, whether the whole 80x25 screen is shown]
      const table = [[[1280, 900], 1, true], [[1920, 1080], 1, true], [[390, 844], 3, false],
        [[844, 390], 3, false], [[300, 260], 1, false], [[700, 600], 2, true]];
      for (const [[width, height], deviceScaleFactor, whole] of table) {
        await inContext({ viewport: { width, height }, deviceScaleFactor }, async p => {
          await p.goto(url);
          await started(p);
          await p.evaluate(() => window.demo.pressStopKey());
          await p.waitForFunction(() => window.demo.state() === 'ended');
          const screen = await endScreen(p);
          const lines = screen.text.split('\n');
          const where = `${width}x${height}`;
          check(screen.visible && screen.text.includes(captures.banner), `${where}: no banner`);
          check(screen.fits, `${where}: the text is wider or taller than its box`);
          check(screen.font >= readableText, `${where}: the text is ${screen.font} px high`);
          check(whole === (lines.length === 25 && lines.every(line => line.length === 80)),
            `${where}: ${lines.length} rows of ${lines[0].length} shown`);
        });
      }
    }],

    badge_place: ['the badge covers no part of the picture and breaks no word, on the way to a far frame too', async () => {
      // [viewport, device, fragment]
      const table = [[phone, '#pause=1000000'], [phone, '#pause=300'],
        [phoneLandscape, '#pause=1000000'], [{ viewport: { width: 1280, height: 800 } }, '#pause=300'],
        [{ viewport: { width: 1280, height: 900 } }, '#pause=1000000']];
      for (const [device, hash] of table) {
        await inContext(device, async p => {
          await p.goto(url + hash);
          await p.waitForFunction(() => !document.getElementById('badge').hidden &&
            /Paused|Running to/.test(document.getElementById('badge-text').textContent));
          const seen = await badgeSeen(p);
          const where = `${device.viewport.width}x${device.viewport.height} ${hash}`;
          check(!overlap(seen.badge, seen.screen), `${where}: the badge covers the picture ` +
            `(${JSON.stringify(seen)})`);
          check(seen.lines === 1, `${where}: '${seen.word}' is broken over ${seen.lines} lines`);
          check(seen.badge.x >= 0 && seen.badge.x + seen.badge.width <= device.viewport.width,
            `${where}: the badge leaves the window: ${JSON.stringify(seen.badge)}`);
        });
      }
    }],

    messages_leave: ['messages about a state leave with it: a key while paused, a stopped run', async () => {
      await open('#pause=5');
      await page.evaluate(() => window.demo.started);
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('Escape');
      await messageMatching(page, /^The key Escape while paused/);
      await page.waitForFunction(() => window.demo.state() === 'ended');
      check(/while paused/.test(await page.textContent('#message')), 'the end lost its reason');
      await page.click('#again');
      await page.waitForFunction(() => window.demo.state() === 'running');
      check(await page.textContent('#message') === '', `after Run again: ` +
        `'${await page.textContent('#message')}'`);

      await page.evaluate(() => { window.demo.runTo(900_000); });
      await page.waitForFunction(() => document.getElementById('badge-button').textContent === 'Cancel');
      await page.click('#badge-button');
      await messageMatching(page, /^Cancel stopped the run to frame 900,000/);
      await page.click('#badge-button');  // Resume
      await page.waitForFunction(() => window.demo.state() === 'running');
      check(await page.textContent('#message') === '', `after Resume: ` +
        `'${await page.textContent('#message')}'`);
    }],

    axe: ['accessibility: axe-core finds nothing running, paused with the panel, ended, failed', async () => {
      const findings = [];
      const look = async (p, where) => {
        for (const line of await axeFindings(p)) findings.push(`${where}: ${line}`);
      };
      for (const device of [{ viewport: { width: 1280, height: 900 } }, phone]) {
        const size = `${device.viewport.width}x${device.viewport.height}`;
        await inContext(device, async p => {
          await p.goto(url);
          await started(p);
          await p.waitForFunction(() => window.demo.flips() >= 3);
          await look(p, `${size} running`);
          await p.goto('about:blank');
          await p.goto(url + '#inspect&pause=300');
          await panelReady(p);
          await look(p, `${size} paused with the panel`);
          await p.evaluate(() => { window.demo.pressStopKey(); window.demo.resume(); });
          await p.waitForFunction(() => window.demo.state() === 'ended');
          await p.evaluate(() => { window.inspector.refresh(); return window.inspector.settled(); });
          await look(p, `${size} ended with the panel`);
          await p.click('#inspect-toggle');
          await p.waitForFunction(() => !window.inspector.isOpen());
          await look(p, `${size} ended`);
        });
      }
      await inContext({}, async p => {
        await p.route('**/demo.wasm', route => route.fulfill({ status: 404, body: '' }));
        await p.goto(url);
        await failureText(p);
        await look(p, 'failed');
      }, { errorsExpected: true });
      check(findings.length === 0, findings.join('\n'));
    }],

    no_layout_shift: ['start: no layout shift, its HTML fast or a line at a time, and a slow line shows a moving bar until the picture', async () => {
      const slow = await lineByLine(20);
      try {
        for (const [device, from] of [[{ viewport: { width: 1280, height: 900 } }, url],
          [phone, url], [{ viewport: { width: 1280, height: 900 } }, slow.url],
          [phone, slow.url]]) {
          await inContext(device, async p => {
            await p.addInitScript(() => {
              window.shifts = [];
              new PerformanceObserver(list => {
                for (const entry of list.getEntries()) {
                  window.shifts.push(`${entry.value.toPrecision(2)} (${entry.sources.map(s =>
                    s.node && (s.node.id || s.node.nodeName)).join(', ')})`);
                }
              }).observe({ type: 'layout-shift', buffered: true });
            });
            await p.goto(from);
            await started(p);
            await p.waitForFunction(() => window.demo.flips() >= 10);
            const shifts = await p.evaluate(() => window.shifts);
            check(shifts.length === 0, `${device.viewport.width}x${device.viewport.height}` +
              `${from === url ? '' : ', the HTML a line at a time'}: layout shifts at start: ` +
              `${shifts.join(', ')}`);
          });
        }
      } finally {
        await slow.close();
      }
      // 400 kbit/s with 400 ms of latency: the bar shows at the first paint, while loading.
      await inContext({ viewport: { width: 1280, height: 900 } }, async p => {
        const cdp = await p.context().newCDPSession(p);
        await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 400,
          downloadThroughput: 400_000 / 8, uploadThroughput: 400_000 / 8 });
        await p.goto(url, { waitUntil: 'commit' });
        await p.waitForSelector('#loading progress', { state: 'visible', timeout: 30_000 });
        check(await p.evaluate(() => window.demo === undefined || window.demo.state() === 'loading'),
          'the bar came after the start');
        await started(p);
        check(await p.isHidden('#loading'), 'the bar stays after the start');
        await cdp.detach();
      });
    }],

    small_windows: ['small windows: the picture never collapses and takes whole steps, nothing sideways', async () => {
      // [viewport, the picture's CSS size]
      const table = [
        [[300, 260], [300, 225]], [[500, 400], [320, 240]], [[1280, 800], [960, 720]],
        [[1920, 1080], [1280, 960]], [[390, 844], [320, 240]], [[700, 300], [320, 240]],
      ];
      await open();
      for (const [[width, height], [w, h]] of table) {
        await page.setViewportSize({ width, height });
        const where = `${width}x${height}`;
        try {
          await page.waitForFunction(([w, h]) => {
            const r = window.demo.canvas.getBoundingClientRect();
            return Math.abs(r.width - w) < 0.5 && Math.abs(r.height - h) < 0.5;
          }, [w, h], { timeout: 60_000 });
        } catch {
          const r = await box(page, '#screen');
          check(false, `${where}: the picture is ${r.width}x${r.height}, not ${w}x${h}`);
        }
        check(await overflow(page) <= 0, `${where}: overflows sideways`);
        const picture = await box(page, '#screen');
        check(picture.y >= 0, `${where}: the picture starts above the page`);
      }
      await page.setViewportSize({ width: 1280, height: 900 });
    }],

    keyboard_alone: ['keyboard alone: Tab reaches the picture and each control with a ring; Enter opens the inspector, P pauses', async () => {
      await open();
      await page.waitForFunction(() => window.demo.flips() >= 3);
      await page.evaluate(() => document.activeElement.blur());
      const seen = [];
      for (let i = 0; i < 10; ++i) {
        await page.keyboard.press('Tab');
        seen.push(await page.evaluate(() => {
          const a = document.activeElement;
          const style = getComputedStyle(a);
          return { name: a.id || a.tagName.toLowerCase(),
            ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1 };
        }));
      }
      const names = seen.map(s => s.name);
      const wanted = ['stage', 'inspect-toggle', 'copy-link', 'save-picture', 'fullscreen',
        'summary', ...(fs.existsSync(path.join(site, 'DEMO.COM')) ? ['download'] : [])];
      for (const name of wanted) check(names.includes(name), `Tab never reached ${name}: ${names}`);
      // (Past the last control the focus leaves the page: the body.)
      for (const s of seen) check(s.ring || s.name === 'body', `${s.name} has no visible focus ring`);
      check(await state(page) === 'running' && await page.evaluate(() => window.demo.keyWaiting()) === 0,
        'Tab reached the PC');

      // A control keeps the keys, and the focus, after use.
      while (await page.evaluate(() => document.activeElement.id) !== 'copy-link') {
        await page.keyboard.press('Shift+Tab');
      }
      await page.keyboard.press('Space');
      await messageMatching(page, /Link copied|Copy this link/);
      check(await page.evaluate(() => document.activeElement.id) === 'copy-link' ||
        await page.evaluate(() => document.activeElement.closest('#message') !== null),
        'Copy link lost the focus');
      check(await state(page) === 'running', 'Space on Copy link reached the PC');

      await page.evaluate(() => document.activeElement.blur());
      while (await page.evaluate(() => document.activeElement.id) !== 'inspect-toggle') {
        await page.keyboard.press('Tab');
      }
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.inspector !== undefined && window.inspector.isOpen());
      check(await page.evaluate(() => document.activeElement.closest('#side') !== null),
        'the focus did not move into the inspector');
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.demo.state() === 'paused');
      const at = await page.evaluate(() => window.demo.flips());
      await page.keyboard.press('p');
      await page.waitForFunction(k => window.demo.flips() > k + 3, at);
      check(await state(page) === 'running' && await page.evaluate(() => window.demo.keyWaiting()) === 0,
        'P in the inspector did not pause and run on');
    }],

    shortcuts: ['browser shortcuts and function keys stay the browser\'s', async () => {
      await open();
      await page.waitForFunction(() => window.demo.flips() >= 3);
      await page.evaluate(() => {
        document.activeElement.blur();
        window.keptFromBrowser = [];
        // After the page's own listener: what it took from the browser.
        window.addEventListener('keydown', event => {
          if (event.defaultPrevented) window.keptFromBrowser.push(event.code);
        });
      });
      const keys = ['Control+Equal', 'Control+Minus', 'Control+f', 'Control+c', 'Control+Shift+I',
        'Alt+x', 'Meta+x', 'Tab', 'Shift+Tab', 'F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9',
        'F10', 'F12'];
      for (const key of keys) {
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press(key);
        check(await page.evaluate(() => window.demo.keyWaiting()) === 0, `${key} reached the PC`);
      }
      const flip = await page.evaluate(() => window.demo.flips());
      await page.waitForFunction(k => window.demo.flips() > k + 3, flip);
      check(await state(page) === 'running', 'a shortcut ended the demo');
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'a shortcut reached the PC');
      const kept = await page.evaluate(() => window.keptFromBrowser);
      check(kept.length === 0, `the page kept ${kept.join(', ')} from the browser`);
    }],

    failures: ['failures are said: file://, a file that did not load, no WebAssembly, no scripts', async () => {
      await inContext({}, async p => {
        await p.goto('file://' + path.resolve(site, 'index.html'));
        const said = await failureText(p);
        check(/must come from a web server/.test(said) && /scripts\/web\.sh serve/.test(said),
          `file://: '${said}'`);
      }, { errorsExpected: true });
      for (const file of ['demo.wasm', 'demo.js', 'keys.js', 'page.js']) {
        const server = await serveSite(site, {
          route: name => (name === `/${file}` ? { file: path.join(site, 'missing', file) } : undefined),
        });
        try {
          await inContext({}, async p => {
            await p.goto(server.url);
            const said = await failureText(p);
            check(said.includes(`${file} did not load`) && said.includes('404'),
              `without ${file}: '${said}'`);
            check(await p.isHidden('#screen'), `without ${file} the black picture is still shown`);
          }, { errorsExpected: true });
        } finally {
          await server.close();
        }
      }
      // A browser without WebAssembly (as with it turned off by a policy or a locked-down mode).
      await inContext({}, async p => {
        await p.addInitScript(() => { delete globalThis.WebAssembly; });
        await p.goto(url);
        const said = await failureText(p);
        check(/runs no WebAssembly/.test(said), `without WebAssembly: '${said}'`);
      });
      await inContext({ javaScriptEnabled: false }, async p => {
        await p.goto(url);
        const said = await p.textContent('.noscript');
        check(await p.isVisible('.noscript') && /JavaScript/.test(said), `no scripts: '${said}'`);
      });
    }],

    paused_badge: ['paused: the badge and the address name the frame; Resume; Copy link; a key ends it, said', async () => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'],
        { origin: new URL(url).origin });
      await open('#pause=300');
      await page.evaluate(() => window.demo.started);
      check(await page.textContent('#badge-text') === 'Paused at frame 300', 'no badge at frame 300');
      check(await page.evaluate(() => location.hash) === '#pause=300', 'the address at frame 300');
      await page.click('#badge-button');
      await page.waitForFunction(() => window.demo.state() === 'running' && location.hash === '');
      check(await page.isHidden('#badge'), 'the badge stays after Resume');
      const at = await page.evaluate(() => new Promise(resolve => {
        window.demo.addEventListener('pause', event => resolve(event.detail.flip), { once: true });
        window.demo.pause();
      }));
      await page.waitForFunction(k => location.hash === `#pause=${k}`, at);
      check(await page.textContent('#badge-text') === `Paused at frame ${at.toLocaleString('en')}`,
        `the badge after a pause at ${at}`);
      await page.click('#inspect-toggle');
      await page.waitForFunction(k => location.hash === `#inspect&pause=${k}`, at);
      await page.click('#copy-link');
      await messageMatching(page, /Link copied/);
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      check(copied === `${url}#inspect&pause=${at}`, `copied ${copied}`);
      // Still paused, the picture is the capture tool's frame of that link.
      check(await state(page) === 'paused' && await page.evaluate(() => window.demo.flips()) === at,
        'Copy link moved the machine');

      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('x');
      await messageMatching(page, /while paused: the demo runs on to the end of this pass and ends/);
      await page.waitForFunction(() => window.demo.state() === 'ended');
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0x2D78, 'not ended by x');
      // The pass already drawn may still be shown at the next retrace, before the key test.
      check(await page.evaluate(() => window.demo.flips()) <= at + 1, "more than one frame after the key");
    }],

    far_frames: ['far frames: refused outside 0 to 1,000,000; a far run shows progress, a key or Cancel stops it', async () => {
      for (const bad of ['1e9', '-1', '1000001', '12x']) {
        await open(`#pause=${bad}`);
        await messageMatching(page, new RegExp(`pause=${bad.replace(/[-]/g, '\\$&')}.*0 to 1,000,000`));
        check(await state(page) === 'running', `#pause=${bad} was followed`);
      }
      // A stray '%' is taken as it stands: said, and the rest of the address still followed.
      await open('#pause=5&%zz');
      await messageMatching(page, /"%zz" in the address is not an option/);
      await page.evaluate(() => window.demo.started);
      check(await state(page) === 'paused' && await page.evaluate(() => window.demo.flips()) === 5,
        '#pause=5&%zz did not pause at frame 5');
      await open('#pause=1000000');
      check(await state(page) === 'fast', 'not running to frame 1,000,000');
      // On the way, the address names the frame it runs to.
      check(await page.evaluate(() => location.hash) === '#pause=1000000',
        'on the way to frame 1,000,000 the address names another frame');
      await page.waitForFunction(() => /^Running to frame 1,000,000: [1-9][\d,]* \(\d+ %\)$/
        .test(document.getElementById('badge-text').textContent));
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.demo.state() === 'paused');
      await messageMatching(page, /The key X stopped the run to frame 1,000,000 at frame \d/);
      const stoppedAt = await page.evaluate(() => window.demo.flips());
      check(stoppedAt < 1_000_000, 'the run was not stopped');
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'the key that stopped it was buffered');
      check(await page.evaluate(() => location.hash) === `#pause=${stoppedAt}`, 'the address after the stop');
      await page.evaluate(() => { window.demo.runTo(900_000); });
      await page.waitForFunction(() => document.getElementById('badge-button').textContent === 'Cancel');
      await page.click('#badge-button');
      await page.waitForFunction(() => window.demo.state() === 'paused');
      check(await page.evaluate(() => window.demo.flips()) < 900_000, 'Cancel did not stop the run');
    }],

    save_picture: ['Save picture downloads the frame on the screen as the capture tool\'s PNG', async () => {
      for (const hash of ['#pause=37', '#pause=361']) {
        await open(hash);
        await page.evaluate(() => window.demo.started);
        const k = await page.evaluate(() => window.demo.flips());
        const [download] = await Promise.all([page.waitForEvent('download'),
          page.click('#save-picture')]);
        check(download.suggestedFilename() === `vorrendalquiniseth-frame-${k}.png`,
          `saved as ${download.suggestedFilename()}`);
        const saved = decodePng(fs.readFileSync(await download.path()));
        const want = captures.picture('png', k);
        check(saved.width === 320 && saved.height === 200, `saved ${saved.width}x${saved.height}`);
        const channels = saved.channels;
        for (let i = 0; i < 320 * 200; ++i) {
          const rgb = want.palette[want.data[i]];
          for (let c = 0; c < 3; ++c) {
            if (saved.data[channels * i + c] !== rgb[c]) {
              check(false, `frame ${k}: pixel ${i % 320}, ${Math.floor(i / 320)} is ` +
                `${Array.from(saved.data.subarray(channels * i, channels * i + 3))}, not ${rgb}`);
            }
          }
        }
      }
    }],

    serving: ['serving: compressed, cross-origin isolated, the first load within 60 KB without the inspector', async () => {
      // A fresh context: nothing kept from earlier loads.
      await inContext({ viewport: { width: 1280, height: 800 } }, async p => {
        const sizes = [];
        const responses = [];
        p.on('requestfinished', request => sizes.push(request.sizes().then(s => ({
          name: new URL(request.url()).pathname, bytes: s.responseBodySize + s.responseHeadersSize,
        }))));
        p.on('response', response => responses.push(response));
        await p.goto(url);
        await started(p);
        await p.waitForFunction(() => window.demo.flips() >= 10);
        const loaded = await Promise.all(sizes);
        const total = loaded.reduce((sum, r) => sum + r.bytes, 0);
        check(total <= firstLoadLimit, `the first load sent ${total} bytes: ` +
          loaded.map(r => `${r.name} ${r.bytes}`).join(', '));
        check(!loaded.some(r => r.name.includes('inspector')), 'the inspector was loaded while closed');
        for (const response of responses) {
          const name = new URL(response.url()).pathname;
          if (!/\.(html|js|css|wasm)$|\/$/.test(name)) continue;
          check(response.status() === 200, `${name}: status ${response.status()}`);
          // Chromium accepts Brotli from a secure context, which 127.0.0.1 is.
          check((await response.allHeaders())['content-encoding'] === 'br', `${name} not sent as Brotli`);
        }
        check(await p.evaluate(() => self.crossOriginIsolated), 'not cross-origin isolated');
        console.log(`     first load: ${total} bytes over the wire in ${loaded.length} responses`);
      });
    }],

    server: ['the server: the coding the client takes, Vary, and 304 for an unchanged file', async () => {
      const server = await serveSite(site);
      const get = (name, headers) => new Promise((resolve, reject) => {
        http.get(new URL(name, server.url), { headers }, response => {
          const chunks = [];
          response.on('data', chunk => chunks.push(chunk));
          response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
            body: Buffer.concat(chunks) }));
        }).on('error', reject);
      });
      try {
        // [Accept-Encoding, the coding sent ('' for none)]
        const table = [
          ['br, gzip', 'br'], ['gzip', 'gzip'], ['br;q=0, gzip', 'gzip'], ['gzip;q=0', ''],
          ['*', 'br'], ['br;q=0, gzip;q=0', ''], ['identity', ''],
        ];
        const plain = fs.readFileSync(path.join(site, 'demo.wasm'));
        for (const [accepted, coding] of table) {
          const r = await get('demo.wasm', { 'Accept-Encoding': accepted });
          check(r.status === 200 && (r.headers['content-encoding'] || '') === coding,
            `Accept-Encoding ${accepted}: status ${r.status}, coding ` +
            `'${r.headers['content-encoding'] || ''}', not '${coding}'`);
          check(/accept-encoding/i.test(r.headers.vary || ''), `Accept-Encoding ${accepted}: ` +
            `no Vary: Accept-Encoding (${r.headers.vary})`);
          const suffix = { br: '.br', gzip: '.gz', '': '' }[coding];
          check(r.body.equals(fs.readFileSync(path.join(site, 'demo.wasm' + suffix))),
            `Accept-Encoding ${accepted}: not the ${coding || 'plain'} file`);
          check(coding !== '' || r.body.equals(plain), 'the plain file differs');
        }
        // A kept copy is checked: unchanged, the answer is 304 without a body.
        const first = await get('index.html', { 'Accept-Encoding': 'br' });
        check(first.headers.etag, 'no ETag');
        const again = await get('index.html', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
        check(again.status === 304 && again.body.length === 0, `an unchanged file: status ${again.status}`);
        const other = await get('index.html', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
        check(other.status === 200, `the gzip copy against the Brotli copy's ETag: ${other.status}`);
      } finally {
        await server.close();
      }
    }],

    serve_script: ['scripts/web.sh serve: serves compressed and isolated; a busy port is one line, status 1', async () => {
      const held = await serveSite(site);
      const busy = new URL(held.url).port;
      const refused = spawnSync(path.join(root, 'scripts/web.sh'), ['serve', busy],
        { encoding: 'utf8', timeout: 300_000 });
      await held.close();
      const said = (refused.stdout + refused.stderr).trim().split('\n');
      check(refused.status === 1, `on a busy port: status ${refused.status}`);
      check(said.length === 1 && /port \d+ .*in use/.test(said[0]), `on a busy port: ${said.join(' / ')}`);

      const free = await new Promise(resolve => {
        const probe = net.createServer().listen(0, '127.0.0.1', () => {
          const { port } = probe.address();
          probe.close(() => resolve(port));
        });
      });
      const server = spawn(path.join(root, 'scripts/web.sh'), ['serve', String(free)],
        { stdio: ['ignore', 'pipe', 'inherit'] });
      try {
        await new Promise((resolve, reject) => {
          let out = '';
          server.stdout.on('data', data => {
            out += data;
            if (out.includes(`serving the demo at http://127.0.0.1:${free}/`)) resolve();
          });
          server.on('exit', status => reject(new Error(`web.sh serve ended with ${status}: ${out}`)));
        });
        const headers = await new Promise((resolve, reject) => {
          http.get({ host: '127.0.0.1', port: free, path: '/demo.wasm',
            headers: { 'Accept-Encoding': 'gzip, deflate' } }, response => {
            response.resume();
            resolve(response.headers);
          }).on('error', reject);
        });
        check(headers['content-encoding'] === 'gzip' && headers['content-type'] === 'application/wasm',
          `demo.wasm to a client without Brotli: ${JSON.stringify(headers)}`);
        check(headers['cross-origin-opener-policy'] === 'same-origin' &&
          headers['cross-origin-embedder-policy'] === 'require-corp', 'not cross-origin isolated');
      } finally {
        server.kill();
      }
    }],

    serve_refusals: ['the page\'s server: what it says for each port it cannot serve on', async () => {
      // One row a refusal: the port given (a number: held busy first), the exit status and the
      // one line it says, written out here. A busy port suggests the next one, or 8000 after the
      // last; what is no port from 1 to 65535 gets the usage line. (A port below 1024 refused
      // to a user who is not root cannot be seen where the test runs as root.)
      const usage = 'usage: node server.mjs SITE_DIR PORT (1 to 65535)';
      const hold = port => new Promise((resolve, reject) => {
        const held = net.createServer();
        held.once('error', reject);
        held.listen(port, '127.0.0.1', () => resolve(held));
      });
      const free = await hold(0);
      const busy = free.address().port;
      const last = await hold(65535).catch(() => null);  // busy already, if another holds it
      const rows = [
        [busy, 1, `web.sh serve: port ${busy} on 127.0.0.1 is in use: give another, as in ` +
          `scripts/web.sh serve ${busy + 1}`],
        [65535, 1, 'web.sh serve: port 65535 on 127.0.0.1 is in use: give another, as in ' +
          'scripts/web.sh serve 8000'],
        ['0', 2, usage], ['65536', 2, usage], ['80.5', 2, usage], ['eighty', 2, usage],
      ];
      try {
        for (const [port, status, line] of rows) {
          const run = spawnSync(process.execPath, [path.join(root, 'host/web/server.mjs'), site,
            String(port)], { encoding: 'utf8', timeout: 60_000 });
          const said = (run.stdout + run.stderr).trim();
          check(run.status === status && said === line,
            `port ${port}: status ${run.status}, said '${said}', not ${status} and '${line}'`);
        }
      } finally {
        await new Promise(resolve => free.close(resolve));
        if (last) await new Promise(resolve => last.close(resolve));
      }
    }],

    slowness: ['slowness: a throttled CPU is said, and so is the recovery', async () => {
      await open();
      await page.waitForFunction(() => window.demo.flips() >= 10);
      const cdp = await page.context().newCDPSession(page);
      try {
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 20 });
        await messageMatching(page, /This device draws \d+ of 70 frames a second/);
      } finally {
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      }
      // At a tenth of the speed any machine keeps up, however loaded (at full speed a busy one
      // may stay behind, rightly said so).
      await page.evaluate(() => window.demo.setRate(0.1));
      await messageMatching(page, /This device keeps up again: \d+ of 7 frames a second/);
      await cdp.detach();
    }],
  };
}
