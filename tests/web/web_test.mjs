// The web page in Chromium, checked against the headless capture tool. Each case runs in a
// browser of its own, on a server of its own (a free port of 127.0.0.1), so that CTest runs them
// side by side and names the one that fails:
//   node web_test.mjs references DEMO_CAPTURE REFERENCES   makes the capture tool's frames that
//                                                          most cases compare with, once
//   node web_test.mjs run SITE_DIR DEMO_CAPTURE REFERENCES WORK CASE...   runs the cases named
//                                                          (all with none), in WORK
//   node web_test.mjs list                                 prints the cases' names
// Exit status 1 when a case fails; its line names it and says where it stopped.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Captures, launchBrowser, serveSite } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const usage = () => {
  console.error('usage: node web_test.mjs references DEMO_CAPTURE REFERENCES | run SITE_DIR ' +
    'DEMO_CAPTURE REFERENCES WORK [CASE...] | list');
  process.exit(2);
};

// The frames most cases compare with, made by the fixture: { kind: [frames] }. A case that needs
// another makes it in its own folder.
const references = { png: [0, 1, 2, 3, 37, 38, 359, 360, 361, 400, 725, 726], vram: [36, 37, 38] };

// Set for each case (run below): its browser, page, server and the capture tool's frames.
let browser;
let page;
let url;
let site;
let captures;
const consoleLines = [];
const pageErrors = [];
// The capture tool's PNG of frame k, as base64 for the page to decode.
const framePng = k => fs.readFileSync(captures.file('png', k)).toString('base64');

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// A fresh load (a change of the fragment alone would not reload the page); fails at once on an
// error in the page instead of waiting for a start that will not come.
async function open(hash = '') {
  await page.goto('about:blank');
  const errors = pageErrors.length;
  await page.goto(url + hash);
  await page.waitForFunction(() => window.demo !== undefined);
  await Promise.race([
    page.evaluate(() => window.demo.ready),
    (async () => {
      while (pageErrors.length === errors) await new Promise(resolve => setTimeout(resolve, 50));
      throw new Error(`the page failed: ${pageErrors.slice(errors).join('; ')}`);
    })(),
  ]);
}

// Pixels of the canvas that differ from the capture tool's PNG of frame k, decoded by the
// browser without colour conversion.
async function canvasDiff(k) {
  const png = framePng(k);
  return page.evaluate(async png => {
    const bytes = Uint8Array.from(atob(png), c => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
        { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    reference.drawImage(bitmap, 0, 0);
    const canvas = window.demo.canvas;
    const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (want.length !== got.length) return { differing: -1 };
    let differing = 0;
    let first = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2] ||
          got[i + 3] !== 255) {
        if (first < 0) first = i / 4;
        ++differing;
      }
    }
    return { differing, first };
  }, png);
}

async function expectFrame(k) {
  const { differing, first } = await canvasDiff(k);
  if (differing !== 0) {
    const near = [];
    for (const j of [k - 2, k - 1, k + 1, k + 2]) near.push(`${j}: ${(await canvasDiff(j)).differing}`);
    console.log(`frame ${k} differs; pixels differing from the frames around it: ${near.join(', ')}`);
  }
  check(differing === 0, `frame ${k}: ${differing} pixels differ from demo-capture ` +
      `(first at x ${first % 320}, y ${Math.floor(first / 320)})`);
}

const runTo = k => page.evaluate(k => window.demo.runTo(k), k);

// Ends the current run with a key press and waits for the end; returns what the page kept.
async function endWith(key) {
  await page.keyboard.press(key);
  // The demo tests for a key after drawing a pass; a paused one goes on to that test.
  await page.evaluate(() => window.demo.resume());
  await page.waitForFunction(() => window.demo.state() === 'ended');
  return page.evaluate(() => ({
    key: window.demo.keyWaiting(), text: window.demo.text(), console: window.demo.console(),
  }));
}

// Starts the demo again after its end, paused at its start: what follows does not race it.
async function runAgain() {
  await page.evaluate(() => new Promise(resolve => {
    window.demo.addEventListener('start', () => {
      window.demo.pause();
      resolve();
    }, { once: true });
    window.demo.runAgain();
  }));
}

const cases = {
  bridge: ['the page and demo.wasm agree on what each calls of the other (bridge.js)', async () => {
    await open();
    const seen = await page.evaluate(async () => {
      const bridge = await import('./bridge.js');
      const glue = await (await fetch('demo.js')).text();
      return {
        pageCalls: bridge.pageCalls,
        exported: bridge.exportedNames,
        called: [...new Set(glue.match(/Module\.page\.\w+/g).map(m => m.slice(12)))],
        functions: Object.keys(window.demo.module).filter(name => /^_(web|inspector)_/.test(name))
          .map(name => name.slice(1)),
      };
    });
    const sorted = list => [...list].sort().join(', ');
    // wakeHost is the one the host sets itself, and the page calls.
    check(sorted(seen.called) === sorted([...seen.pageCalls, 'wakeHost']),
      `demo.js calls ${sorted(seen.called)} of the page; bridge.js lists ${sorted(seen.pageCalls)}`);
    check(sorted(seen.functions) === sorted(seen.exported),
      `demo.wasm exports ${sorted(seen.functions)}; bridge.js lists ${sorted(seen.exported)}`);
  }],

  paused_frames: ['frames paused by #pause=K and by runTo equal the capture tool\'s', async () => {
    captures.make('png', [0, 1, 2, 37, 359, 360, 361, 725]);
    await open('#pause=0');
    await page.waitForFunction(() => window.demo.state() === 'paused');
    check(await page.evaluate(() => window.demo.flips()) === 0, 'not paused at frame 0');
    check(await page.evaluate(() => location.hash) === '#pause=0', 'the address does not name frame 0');
    await expectFrame(0);
    for (const k of [1, 2, 37, 359, 360, 361, 725]) {
      check(await runTo(k) === k, `runTo(${k}) stopped elsewhere`);
      await expectFrame(k);
    }
    check(await page.evaluate(() => window.demo.step()) === 726, 'step did not show frame 726');
    // A run to the frame already shown stands there.
    check(await runTo(726) === 726, 'runTo(726) at frame 726 moved on');
    await expectFrame(726);
  }],

  realtime_pause: ['a frame paused in real time is the capture tool\'s frame of the same flip', async () => {
    await open();
    // Rounds 3 and 4 pause late: the page's thread is held for two frames first, so the
    // machine's next retrace is already due on the page's clock when the pause comes.
    for (let round = 0; round < 5; ++round) {
      await page.evaluate(() => window.demo.resume());
      const from = await page.evaluate(() => window.demo.flips());
      await page.waitForFunction(from => window.demo.flips() >= from + 20, from);
      const flip = await page.evaluate(holdMs => new Promise(resolve => {
        const held = performance.now();
        while (performance.now() - held < holdMs) {
          // as a busy page holds its thread
        }
        window.demo.addEventListener('pause', event => resolve(event.detail.flip), { once: true });
        window.demo.pause();
      }), round >= 3 ? 30 : 0);
      const later = await page.evaluate(async () => {
        for (let i = 0; i < 10; ++i) await new Promise(requestAnimationFrame);
        return window.demo.flips();
      });
      check(later === flip, `round ${round}: paused at frame ${flip}, then frame ${later} was shown`);
      await expectFrame(flip);
    }
  }],

  retrace_start: ['a run that begins inside a retrace names its frames as the capture tool does', async () => {
    // The page's clock runs a hundred times slower here, so that the machine's retrace (64 us
    // of its time) lasts 6.4 ms of the system's. The page's thread is held until that clock
    // stands a quarter into the machine's next retrace, just before the run begins: on the
    // virtual clock (the run to #inspect&pause=K starts there) and in real time (the first
    // pass's page flip is written there), as a page busy elsewhere or a late timer may leave
    // it. The machine's time 0 is found at the start, from its clock before its first retrace.
    // A hold that the system made miss the retrace is tried again on a fresh page.
    const holdIntoRetrace = where => {
      const slowdown = 100;
      const realNow = performance.now.bind(performance);
      const origin = realNow();
      performance.now = () => origin + (realNow() - origin) / slowdown;
      let zeroMs = null;  // the page's time at the machine's time 0
      let layout = null;
      const hold = () => {
        if (zeroMs === null) return;
        const frame = layout.dotsPerLine * layout.linesPerFrame;
        const retrace = layout.retraceStartLine * layout.dotsPerLine;
        const dotsPerMs = layout.dotClockHz / 1000;
        const machineTime = () => (performance.now() - zeroMs) * dotsPerMs;
        const t = machineTime();
        const phase = t % frame;
        const next = t - phase + retrace + (phase < retrace ? 0 : frame);
        const quarter = layout.retraceLines * layout.dotsPerLine / 4;
        while (machineTime() < next + quarter) {
          // as a page busy elsewhere holds its thread
        }
        window.heldInRetrace = machineTime() < next + 3 * quarter;
      };
      let kept;
      Object.defineProperty(window, 'demo', { configurable: true, get: () => kept, set(demo) {
        kept = demo;
        window.heldInRetrace = false;
        demo.addEventListener('start', () => {
          const m = demo.module;
          let end = m._inspector_layout();
          const from = end;
          while (m.HEAPU8[end] !== 0) ++end;
          layout = JSON.parse(new TextDecoder().decode(m.HEAPU8.subarray(from, end)));
          const before = performance.now();
          const t = demo.time();
          const after = performance.now();
          // Before its first retrace the machine's clock runs with the page's.
          if (t < layout.retraceStartLine * layout.dotsPerLine / 2) {
            zeroMs = (before + after) / 2 - t / (layout.dotClockHz / 1000);
          }
        }, { once: true });
        if (where === 'runTo') {
          const runTo = demo.runTo;
          let first = true;
          demo.runTo = k => {
            if (first) hold();
            first = false;
            return runTo(k);
          };
        } else {
          // The last listener of the start: the page's own are registered as its script goes on.
          queueMicrotask(() => demo.addEventListener('start', hold, { once: true }));
        }
      } });
    };
    for (const [hash, where] of [['#inspect&pause=37', 'runTo'], ['', 'start']]) {
      let held = false;
      for (let attempt = 0; attempt < 20 && !held; ++attempt) {
        await page.close();
        page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
        page.setDefaultTimeout(120_000);
        page.on('pageerror', error => pageErrors.push(String(error)));
        await page.addInitScript(holdIntoRetrace, where);
        await open(hash);
        held = await page.evaluate(() => window.heldInRetrace);
      }
      check(held, `${hash || 'real time'}: the page's thread was never held into the retrace`);
      if (hash === '') {
        check(await runTo(37) === 37, 'real time: runTo(37) stopped elsewhere');
      } else {
        await page.evaluate(() => window.demo.started);
        check(await page.evaluate(() => window.demo.flips()) === 37, `${hash}: not at frame 37`);
      }
      await expectFrame(37);
      check(await page.evaluate(() => window.demo.step()) === 38, `${hash}: step did not show 38`);
      await expectFrame(38);
    }
  }],

  clock_rate: ['the clock runs at the set rate and stands while paused', async () => {
    await open();
    // Read at a frame, as the machine's wait has just ended: between its waits the machine's
    // clock stands before the next retrace while the page's timers are late.
    const measure = () => page.evaluate(async () => {
      const atFrame = () => new Promise(resolve => window.demo.addEventListener('frame',
        () => resolve([window.demo.time(), performance.now()]), { once: true }));
      const [t0, p0] = await atFrame();
      for (let i = 0; i < 15; ++i) await new Promise(requestAnimationFrame);
      const [t1, p1] = await atFrame();
      return (t1 - t0) / ((p1 - p0) * 25175);
    });
    const measurePaused = () => page.evaluate(async () => {
      const t0 = window.demo.time();
      for (let i = 0; i < 15; ++i) await new Promise(requestAnimationFrame);
      return window.demo.time() - t0;
    });
    for (const rate of [1, 0.5, 0.1]) {
      await page.evaluate(rate => window.demo.setRate(rate), rate);
      const seen = await measure();
      check(Math.abs(seen - rate) < 0.02 * rate + 0.002, `rate ${rate}: clock ran at ${seen}`);
    }
    await page.evaluate(() => window.demo.pause());
    const flip = await page.evaluate(() => window.demo.flips());
    check(await measurePaused() === 0, 'the clock moved while paused');
    check(await page.evaluate(() => window.demo.flips()) === flip, 'frames while paused');
    // A rate set while paused is the one the resume runs at.
    await page.evaluate(() => { window.demo.setRate(0.5); window.demo.resume(); });
    const resumed = await measure();
    check(Math.abs(resumed - 0.5) < 0.02 * 0.5 + 0.002, `rate 0.5 set while paused: clock ran at ${resumed}`);
    await page.evaluate(() => window.demo.setRate(1));
    await page.waitForFunction(flip => window.demo.flips() > flip + 5, flip);
  }],

  stall: ['after a second without timers (a hidden tab, a busy page) the demo goes on, no burst', async () => {
    await open();
    await page.waitForFunction(() => window.demo.flips() >= 5);
    const seen = await page.evaluate(() => new Promise(resolve => {
      const before = { flips: window.demo.flips(), number: window.demo.lastFrame().number };
      const stalled = performance.now();
      while (performance.now() - stalled < 1000) {
        // The page's thread is held, as the browser holds a hidden tab's timers.
      }
      const frames = [];
      window.demo.addEventListener('frame', function listen(event) {
        if (!event.detail.flipped) return;  // a retrace that showed the same page again
        frames.push(event.detail);
        if (frames.length === 3) {
          window.demo.removeEventListener('frame', listen);
          resolve({ before, frames });
        }
      });
    }));
    const [first] = seen.frames;
    // 70 retraces passed: they are counted (the frame number jumps) but drawn once.
    check(first.number - seen.before.number >= 60, `the retrace count went from ` +
        `${seen.before.number} to ${first.number} only`);
    check(first.flip === seen.before.flips + 1, `${first.flip - seen.before.flips} passes at once`);
  }],

  key_ends: ['a key ends the demo: the text screen and the console show the banner, the loop stops', async () => {
    await open();
    await page.waitForFunction(() => window.demo.flips() >= 10);
    consoleLines.length = 0;
    const end = await endWith('x');
    const banner = captures.banner;
    const rows = end.text.split('\n');
    check(rows.length === 25 && rows.every(row => row.length === 80), 'not an 80x25 screen');
    check(rows[0].trimEnd() === banner, `row 0 is '${rows[0].trimEnd()}', not '${banner}'`);
    check(rows.slice(1).every(row => row.trim() === ''), 'more than the banner on the screen');
    check(end.console.includes(banner), 'banner missing from the page\'s console lines');
    check(consoleLines.includes(banner), 'banner missing from the browser console');
    const visible = await page.evaluate(() => ({
      canvas: !window.demo.canvas.hidden,
      text: document.getElementById('text-screen').innerText,
      again: !document.getElementById('again').hidden,
    }));
    check(!visible.canvas && visible.again, 'the end screen is not shown');
    check(visible.text.startsWith(banner), 'the text screen does not show the banner');
    // The screen as the machine holds it, with the cursor where the banner's bare line feed left
    // it: on row 1, below the banner's end.
    const shown = await page.evaluate(() => {
      const screen = document.getElementById('text-screen');
      const cursor = screen.querySelector('.cursor');
      const before = document.createRange();
      before.setStart(screen, 0);
      before.setEndBefore(cursor);
      return { text: screen.textContent, cursorAt: before.toString().length,
        cursor: cursor.textContent };
    });
    check(shown.text === end.text, 'the text screen differs from the machine\'s');
    check(shown.cursorAt === 81 + banner.length && shown.cursor === ' ',
      `the cursor is at character ${shown.cursorAt} ('${shown.cursor}'), not at row 1, ` +
      `column ${banner.length}`);
    // A run to a frame asked for after the end resolves at once, with the frame shown last.
    const afterEnd = await page.evaluate(() => Promise.race([
      window.demo.runTo(window.demo.flips() + 10),
      new Promise(resolve => requestAnimationFrame(() => resolve('still waiting'))),
    ]));
    check(afterEnd === await page.evaluate(() => window.demo.flips()),
      `runTo after the end: ${afterEnd}`);
    const flips = await page.evaluate(() => window.demo.flips());
    const later = await page.evaluate(async () => {
      for (let i = 0; i < 20; ++i) await new Promise(requestAnimationFrame);
      return window.demo.flips();
    });
    check(later === flips, 'frames after the end');
    await runAgain();
    const second = await runTo(37);
    check(second === 37, `the second run did not stand at frame 37 but at ${second}`);
    await expectFrame(37);
    // Asked for from the end event itself, the next run starts too.
    await page.evaluate(() => {
      window.demo.addEventListener('end', () => window.demo.runAgain(), { once: true });
      window.restarted = new Promise(resolve => window.demo.addEventListener('start', () => {
        window.demo.pause();
        resolve();
      }, { once: true }));
    });
    // Paused at frame 37, the key runs the demo on to its end by itself (a resume sent after it
    // could reach the next run instead).
    await page.keyboard.press('x');
    await page.evaluate(() => window.restarted);
    const third = await runTo(2);
    check(third === 2, `the third run did not stand at frame 2 but at ${third} (state ` +
      `${await page.evaluate(() => window.demo.state())})`);
    await expectFrame(2);
    // The end also resolves a run to a frame it cut short (a key pressed through window.demo).
    const cut = await page.evaluate(async () => {
      let resolvedWith = null;
      window.demo.runTo(100_000).then(at => { resolvedWith = at; });
      window.demo.pressKey(41, 0);  // Escape
      await new Promise(resolve => window.demo.addEventListener('end', resolve, { once: true }));
      await null;
      return { resolvedWith, flips: window.demo.flips() };
    });
    check(cut.resolvedWith === cut.flips, `the end left runTo(100000) waiting (${cut.resolvedWith})`);
  }],

  bios_keys: ['key presses reach the buffer as BIOS codes; modifiers alone do not end the demo', async () => {
    await open('#pause=5');
    await page.waitForFunction(() => window.demo.state() === 'paused');
    for (const key of ['Shift', 'Control', 'Alt', 'CapsLock', 'NumLock', 'ScrollLock', 'Meta']) {
      await page.keyboard.press(key);
      const flip = await page.evaluate(() => window.demo.step());
      const state = await page.evaluate(() => [window.demo.state(), window.demo.keyWaiting()]);
      check(state[0] === 'paused' && state[1] === 0, `${key} alone ended the demo or was buffered`);
      check(flip > 5, 'step did not advance');
    }
    // Keys typed into the side panel (the inspector's place) are the panel's, not the PC's.
    await page.evaluate(() => {
      const side = document.getElementById('side');
      side.hidden = false;
      side.append(Object.assign(document.createElement('button'), { id: 'probe', textContent: 'x' }));
    });
    await page.focus('#probe');
    await page.keyboard.press('a');
    await page.evaluate(() => window.demo.step());
    check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'a key in the side panel reached the PC');
    await page.evaluate(() => document.activeElement.blur());
    const table = [
      ['a', 0x1E61], ['Shift+A', 0x1E41], ['Backspace', 0x0E08], ['Delete', 0x5300],
      ['Escape', 0x011B], ['Enter', 0x1C0D], ['Space', 0x3920], ['Digit7', 0x0837],
      ['Shift+Digit7', 0x0826], ['Digit0', 0x0B30], ['ArrowUp', 0x4800],
      ['ArrowLeft', 0x4B00], ['Backquote', 0x2960], ['NumpadAdd', 0x4E2B],
    ];
    let first = true;
    for (const [key, code] of table) {
      if (!first) await runAgain();
      first = false;
      const end = await endWith(key);
      check(end.key === code, `${key}: buffered 0x${end.key.toString(16)}, not 0x${code.toString(16)}`);
    }
    // The lock states as window.demo.pressKey takes them (bits 8 Caps Lock, 16 Num Lock, 1
    // Shift): [usage, modifier bits, BIOS code].
    const locks = [
      [4, 8, 0x1E41], [4, 9, 0x1E61], [4, 16, 0x1E61],  // A: Caps Lock, with Shift, Num Lock
      [89, 16, 0x4F31], [89, 8, 0x4F00],                // keypad 1: Num Lock, Caps Lock
    ];
    await runAgain();
    const pressed = await page.evaluate(locks => {
      window.demo.pause();
      return locks.map(([usage, bits]) => window.demo.pressKey(usage, bits));
    }, locks);
    locks.forEach(([usage, bits, code], i) => check(pressed[i] === code, `usage ${usage} with ` +
      `bits ${bits}: 0x${pressed[i].toString(16)}, not 0x${code.toString(16)}`));
  }],

  reload: ['a reload starts again from frame 0, or paused at the frame the address names', async () => {
    await open();
    check(await runTo(400) === 400, 'runTo(400)');
    await page.evaluate(() => window.demo.resume());
    await page.waitForFunction(() => location.hash === '');
    await page.reload();
    await page.waitForFunction(() => window.demo !== undefined);
    // (Read as the run starts: a loaded machine may take long over a round trip.)
    const first = await page.evaluate(() => window.demo.ready.then(() => window.demo.flips()));
    check(first < 40, `after the reload the first frame seen was ${first}`);
    // Paused, the address names the frame: a reload comes back to it.
    check(await runTo(400) === 400, 'runTo(400) after the reload');
    check(await page.evaluate(() => location.hash) === '#pause=400', 'the address does not name frame 400');
    await page.reload();
    await page.waitForFunction(() => window.demo !== undefined);
    await page.evaluate(() => window.demo.started);
    check(await page.evaluate(() => [window.demo.state(), window.demo.flips()]).then(String) ===
      'paused,400', 'the reload did not come back paused at frame 400');
    await expectFrame(400);
    await open('#pause=3');
    await page.waitForFunction(() => window.demo.state() === 'paused');
    check(await page.evaluate(() => window.demo.flips()) === 3, 'not paused at frame 3');
    await expectFrame(3);
  }],

  fullscreen: ['F11 and the button toggle fullscreen of the picture and do not end the demo', async () => {
    await open();
    const toggled = async action => {
      await page.evaluate(() => {
        window.fullscreenSeen = new Promise(resolve => document.addEventListener('fullscreenchange',
            () => resolve(document.fullscreenElement ? document.fullscreenElement.id : null),
            { once: true }));
      });
      await action();
      return page.evaluate(() => window.fullscreenSeen);
    };
    check(await toggled(() => page.keyboard.press('F11')) === 'stage', 'F11: not fullscreen');
    check(await toggled(() => page.keyboard.press('F11')) === null, 'F11: still fullscreen');
    check(await toggled(() => page.click('#fullscreen')) === 'stage', 'button: not fullscreen');
    check(await toggled(() => page.keyboard.press('Alt+Enter')) === null, 'Alt+Enter: still fullscreen');
    await page.evaluate(() => window.demo.step());
    const state = await page.evaluate(() => [window.demo.state(), window.demo.keyWaiting()]);
    check(state[0] === 'paused' && state[1] === 0, 'a fullscreen key reached the PC');
  }],

  download: ['DEMO.COM is offered for download exactly when the build put it beside the page', async () => {
    await open();
    const built = fs.existsSync(path.join(site, 'DEMO.COM'));
    const link = await page.evaluate(() => {
      const a = document.getElementById('download');
      return { shown: !a.hidden && a.getBoundingClientRect().width > 0, href: a.href };
    });
    check(link.shown === built, built ? 'DEMO.COM not offered' : 'a link to a missing DEMO.COM');
    if (built) {
      const served = await page.evaluate(async href => {
        const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
        return Array.from(bytes);
      }, link.href);
      check(Buffer.from(served).equals(fs.readFileSync(path.join(site, 'DEMO.COM'))),
          'the downloaded DEMO.COM differs');
    }
    const external = await page.evaluate(() => Array.from(document.querySelectorAll('a[href]'))
        .filter(a => new URL(a.href).origin !== location.origin).map(a => a.href));
    check(external.length === 0, `links outside the page: ${external.join(', ')}`);
  }],

  canvas_size: ['the canvas holds 320x200 and is shown at 4:3 in whole steps, centred', async () => {
    await open();
    // [viewport width, height]: whole steps of 320x240 from 1 to 4, and a stage too small for one.
    for (const [width, height] of [[1280, 900], [700, 600], [1920, 1080], [1000, 1000], [300, 400]]) {
      await page.setViewportSize({ width, height });
      // Layout follows the resize; wait until the canvas box reflects the new stage.
      const box = await (await page.waitForFunction(() => {
        const canvas = window.demo.canvas.getBoundingClientRect();
        const stage = document.getElementById('stage').getBoundingClientRect();
        const scale = Math.floor(Math.min(stage.width / 320, stage.height / 240));
        const want = scale >= 1 ? [320 * scale, 240 * scale]
            : [Math.min(stage.width, stage.height * 4 / 3), Math.min(stage.width, stage.height * 4 / 3) * 3 / 4];
        if (Math.abs(canvas.width - want[0]) > 0.5 || Math.abs(canvas.height - want[1]) > 0.5) {
          return false;
        }
        return {
          scale,
          size: [window.demo.canvas.width, window.demo.canvas.height],
          offset: [canvas.left + canvas.width / 2 - (stage.left + stage.width / 2),
            canvas.top + canvas.height / 2 - (stage.top + stage.height / 2)],
          rendering: getComputedStyle(window.demo.canvas).imageRendering,
        };
      })).jsonValue();
      const where = `${width}x${height} (scale ${box.scale})`;
      check(box.size[0] === 320 && box.size[1] === 200, `${where}: the canvas is not 320x200`);
      check(Math.abs(box.offset[0]) <= 0.5 && Math.abs(box.offset[1]) <= 0.5, `${where}: not centred`);
      check(box.rendering === 'pixelated', `${where}: not pixelated`);
    }
  }],
};

// All the cases, the page's as people meet it and the inspector panel's with the same helpers,
// made afresh for each case's page.
const pageCases = (await import(path.join(here, 'page_cases.mjs'))).default;
const inspectorCases = (await import(path.join(here, 'inspector_cases.mjs'))).default;
const allCases = () => ({
  ...cases,
  ...pageCases({ browser, page, url, site, root: path.resolve(here, '../..'), open, check, captures }),
  ...inspectorCases({ page, open, check, captures }),
});

// Runs one case in a browser of its own; resolves to the failure's words, or null.
async function runCase(name) {
  const server = await serveSite(site);
  url = server.url;
  browser = await launchBrowser();
  consoleLines.length = 0;
  pageErrors.length = 0;
  try {
    page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    // The bound of every wait that gives none itself: generous, for a loaded machine.
    page.setDefaultTimeout(120_000);
    page.on('console', message => consoleLines.push(message.text()));
    page.on('pageerror', error => pageErrors.push(String(error)));
    const [, run] = allCases()[name];
    let timer;
    await Promise.race([run(), new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error('still running after 240 s')), 240_000);
    })]).finally(() => clearTimeout(timer));
    check(pageErrors.length === 0, `errors in the page: ${pageErrors.join('; ')}`);
    return null;
  } catch (error) {
    // The stack says at which wait or check of the case it stopped.
    return error.stack || String(error);
  } finally {
    await browser.close();
    await server.close();
  }
}

const [command, ...args] = process.argv.slice(2);
if (command === 'list') {
  for (const name of Object.keys(allCases())) console.log(name);
} else if (command === 'references' && args.length === 2) {
  const [tool, dir] = args;
  fs.mkdirSync(dir, { recursive: true });
  const made = new Captures(tool, dir);
  for (const [kind, frames] of Object.entries(references)) made.make(kind, frames);
  made.keep();
} else if (command === 'run' && args.length >= 4) {
  const [siteDir, tool, shared, work, ...names] = args;
  site = siteDir;
  const systemTemporary = os.tmpdir();
  const known = allCases();
  const unknown = names.filter(name => !(name in known));
  if (unknown.length > 0) {
    console.log(`FAIL no case named ${unknown.join(', ')} (node web_test.mjs list names them)`);
    process.exit(1);
  }
  let failed = 0;
  for (const name of names.length > 0 ? names : Object.keys(known)) {
    const dir = path.join(work, name);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    captures = new Captures(tool, dir, shared);
    // The browser's profile and temporary files go into a folder of the case's, named in its
    // folder for web_test.sh cleanup should the case be killed. (Not into the case's folder
    // itself: a Unix socket's path has at most 107 bytes, and the browser makes one.)
    const temporary = fs.mkdtempSync(path.join(systemTemporary, 'web-case-'));
    fs.writeFileSync(path.join(dir, 'tmpdir'), temporary);
    process.env.TMPDIR = temporary;
    const started = performance.now();
    const failure = await runCase(name);
    const seconds = ((performance.now() - started) / 1000).toFixed(1);
    fs.rmSync(temporary, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
    if (failure === null) {
      console.log(`ok   ${name} (${seconds} s): ${known[name][0]}`);
    } else {
      ++failed;
      console.log(`FAIL ${name} (${seconds} s): ${known[name][0]}: ${failure}`);
    }
  }
  process.exit(failed === 0 ? 0 : 1);
} else {
  usage();
}
