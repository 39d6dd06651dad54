// The inspector panel's cases of the web page's test (web_test.mjs runs them with its helpers),
// checked against the capture tool: paused at a known frame the page pictures, planes and
// palette equal `demo-capture --vram K` (and the canvas `--png K`); the register table reads the
// unchained mode; a step advances exactly one frame; stepping the last pass span by span ends on
// the finished page; the panel's keys stay in the panel while a key on the canvas ends the demo.
const frameK = 37;  // the frame a lesson links to; it shows pass 36, drawn into page 0x0000
const width = 320;
const height = 200;
const pagePixels = width * height;

export default function inspectorCases({ page, open, check, captures }) {
  // `demo-capture --KIND K` (png: 320x200, vram: 320x400) as palette indices and palette.
  const reference = (kind, k) => captures.picture(kind, k);

  // RGBA of `count` indices from `from` of a captured picture, through its palette.
  function rgbaOf(picture, from = 0, count = pagePixels, pick = i => from + i) {
    const out = new Uint8Array(4 * count);
    for (let i = 0; i < count; ++i) {
      const [r, g, b] = picture.palette[picture.data[pick(i)]];
      out.set([r, g, b, 255], 4 * i);
    }
    return out;
  }

  function same(got, want, what) {
    check(got.length === want.length, `${what}: ${got.length} values, not ${want.length}`);
    for (let i = 0; i < want.length; ++i) {
      check(got[i] === want[i], `${what}: differs at ${i} (${got[i]}, not ${want[i]})`);
    }
  }

  // What the panel shows of video memory: the wasm's pictures (indices) and the canvases (RGBA).
  const shownByPanel = () => page.evaluate(() => {
    window.inspector.refresh();
    const m = window.demo.module;
    const bytes = (pointer, n) => Array.from(m.HEAPU8.subarray(pointer, pointer + n));
    const rgba = canvas => Array.from(canvas.getContext('2d')
      .getImageData(0, 0, canvas.width, canvas.height).data);
    return {
      pages: [0, 1].map(i => bytes(m._inspector_page(i, 0), 64000)),
      planes: [0, 1].map(i => [0, 1, 2, 3].map(k => bytes(m._inspector_plane(i, k, 0), 16000))),
      dac: bytes(m._inspector_dac(), 768),
      pageCanvases: [0, 1].map(i => rgba(window.inspector.pageCanvas(i))),
      planeCanvases: [0, 1, 2, 3].map(k => rgba(window.inspector.planeCanvas(k))),
      palette: rgba(window.inspector.palette()),
      screen: rgba(window.demo.canvas),
      shownPage: m._inspector_shown_page(),
      planePage: Number(document.getElementById('insp-plane-page').value),
    };
  });

  // The page paused at frame K by the lesson link, with the panel open.
  async function openAt(k) {
    await page.setViewportSize({ width: 1280, height: 900 });
    await open(`#inspect&pause=${k}`);
    await inspectorReady();
    check(await page.evaluate(() => window.demo.state()) === 'paused', 'not paused');
    check(await page.evaluate(() => window.demo.flips()) === k, `not paused at frame ${k}`);
    check(await page.evaluate(() => window.inspector.isOpen()), 'the panel is not open');
  }

  // The panel's script is loaded when the panel first opens (at start for #inspect).
  const inspectorReady = async () => {
    await page.waitForFunction(() => window.inspector !== undefined);
    await page.evaluate(() => window.inspector.ready);
  };

  const widen = v => ((v << 2) | (v >> 4)) & 0xFF;
  const hex4 = v => v.toString(16).toUpperCase().padStart(4, '0');

  return {
    async 'inspector: paused by #inspect&pause=K, pages, planes and palette equal --vram K'() {
      await openAt(frameK);
      const vram = reference('vram', frameK);
      const frame = reference('png', frameK);
      const shown = await shownByPanel();
      for (let i = 0; i < 2; ++i) {
        const from = i * pagePixels;
        same(shown.pages[i], vram.data.subarray(from, from + pagePixels), `page ${i}`);
        same(shown.pageCanvases[i], rgbaOf(vram, from), `page ${i}'s canvas`);
        for (let k = 0; k < 4; ++k) {
          // Plane k holds columns x = 4c + k.
          const plane = Array.from({ length: 16000 }, (_, c) => vram.data[from + 4 * c + k]);
          same(shown.planes[i][k], plane, `page ${i}, plane ${k}`);
        }
      }
      for (let k = 0; k < 4; ++k) {
        same(shown.planeCanvases[k],
          rgbaOf(vram, 0, 16000, c => shown.planePage * pagePixels + 4 * c + k),
          `plane ${k}'s canvas`);
      }
      // The palette: the DAC's 6-bit levels, widened as the capture tool widens them, and
      // entry n in cell n of the 16x16 grid.
      same(shown.dac.map(widen), vram.palette.flat(), 'DAC levels');
      same(shown.palette, rgbaOf({ data: [...Array(256).keys()], palette: vram.palette }, 0, 256),
        'palette grid');
      // The canvas shows frame K, which is the page marked as shown.
      same(shown.screen, rgbaOf(frame), 'the canvas');
      check(shown.shownPage === (frameK - 1) % 2, `page ${shown.shownPage} is marked shown`);
      same(shown.pages[shown.shownPage], frame.data, 'the shown page');
      const captions = await page.$$eval('.insp-pages figcaption', nodes =>
        nodes.map(n => n.textContent));
      check(/shown/.test(captions[shown.shownPage]) && /being drawn/.test(captions[1 - shown.shownPage]),
        `captions: ${captions.join(' / ')}`);

      // Pointing at a pixel of page 0x4000 names it.
      const box = await page.locator('#insp-page-1').boundingBox();
      const [x, y] = [203, 117];
      // Mouse events carry whole CSS pixels: the one nearest the pixel's centre.
      await page.mouse.move(Math.round(box.x + (x + 0.5) * box.width / width),
        Math.round(box.y + (y + 0.5) * box.height / height));
      const index = vram.data[pagePixels + y * width + x];
      const offset = y * 80 + (x >> 2);
      const want = `x ${x}, y ${y}: colour ${index} (red ${shown.dac[3 * index]}, green ` +
        `${shown.dac[3 * index + 1]}, blue ${shown.dac[3 * index + 2]}), plane ${x % 4}, byte ` +
        `${hex4(0x4000 + offset)} (offset ${hex4(offset)} in the page), page 4000`;
      const said = await page.textContent('#insp-pointer');
      check(said === want, `pointer: '${said}', not '${want}'`);

      // And at a pixel of the canvas, which shows page 0x0000.
      const screen = await page.locator('#screen').boundingBox();
      const [sx, sy] = [37, 150];
      await page.mouse.move(Math.round(screen.x + (sx + 0.5) * screen.width / width),
        Math.round(screen.y + (sy + 0.5) * screen.height / height));
      const onScreen = await page.textContent('#insp-pointer');
      const prefix = `x ${sx}, y ${sy}: colour ${frame.data[sy * width + sx]} (`;
      check(onScreen.startsWith(prefix) && onScreen.endsWith(`plane ${sx % 4}, byte ` +
        `${hex4(sy * 80 + (sx >> 2))} (offset ${hex4(sy * 80 + (sx >> 2))} in the page), page 0000`),
        `pointer on the canvas: '${onScreen}'`);
    },

    async 'inspector: the register table reads the unchained mode'() {
      await openAt(frameK);
      await page.evaluate(() => window.inspector.refresh());
      const rows = await page.$$eval('#insp-registers tbody tr',
        trs => trs.map(tr => Array.from(tr.cells).map(td => td.textContent)));
      const byName = Object.fromEntries(rows.map(r => [r[0], r]));
      const table = [
        ['Miscellaneous Output', '63', /400 lines/],
        ['Memory Mode', '06', /^Unchained/],
        ['Maximum Scan Line', '41', /200 rows fill the 400 lines/],
        ['Underline Location', '00', /Double-word addressing off/],
        ['Mode Control', 'E3', /^Byte mode/],
        ['Offset', '28', /Rows start 80 byte positions apart/],
        // Frame K shows page 0x0000; the next flip is written only after the next pass.
        ['Start Address', '0000', /page 0000h \(A000:0000, the first\)/],
        ['Start Address, latched', '0000', /shows page 0000h/],
        ['Graphics Mode', '40', /write mode 0|Write mode 0/],
        ['Bit Mask', 'FF', /All eight bits/],
        ['Attribute Mode Control', '41', /8-bit colour/],
        ['Map Mask', null, /A store writes its byte into/],
      ];
      for (const [name, value, meaning] of table) {
        const row = byName[name];
        check(row, `no row ${name}`);
        check(value === null || row[2] === value, `${name}: ${row[2]}, not ${value}`);
        check(meaning.test(row[3]), `${name}: '${row[3]}'`);
      }
    },

    async 'inspector: reopened, it keeps the last pass only while the machine stood still'() {
      await openAt(frameK);
      const pass = () => page.evaluate(() => { window.inspector.refresh(); return window.inspector.pass(); });
      const stepTo = async k => {
        await page.evaluate(() => window.demo.step());
        await page.waitForFunction(f => window.demo.flips() === f && window.demo.state() === 'paused', k);
      };
      const toggle = () => page.click('#inspect-toggle');
      await stepTo(frameK + 1);
      let p = await pass();
      check(p.complete && p.beginFrame === frameK, `after a step: ${JSON.stringify(p).slice(0, 120)}`);
      await toggle();
      await toggle();
      p = await pass();
      check(p.complete && p.beginFrame === frameK && p.endFrame === frameK + 1,
        `closed and opened while paused, the pass is lost: ${JSON.stringify(p).slice(0, 120)}`);
      await toggle();
      await stepTo(frameK + 2);
      await toggle();
      p = await pass();
      check(!p.complete, `a step while closed left the pass from frame ${p.beginFrame} as the last`);
      // Recording starts at the next retrace: the pass after that one is the first it holds.
      await stepTo(frameK + 3);
      await stepTo(frameK + 4);
      p = await pass();
      check(p.complete && p.beginFrame === frameK + 3 && p.endFrame === frameK + 4,
        `the first whole pass after reopening ran from ${p.beginFrame} to ${p.endFrame}`);
    },

    async 'inspector: a step advances one frame; the spans of its pass end on the finished page'() {
      await openAt(frameK);
      const next = frameK + 1;
      await page.click('text=Step pass');
      await page.waitForFunction(k => window.demo.flips() === k && window.demo.state() === 'paused',
        next);
      const pass = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.pass(); });
      check(pass.beginFrame === frameK && pass.endFrame === next,
        `the last pass ran from frame ${pass.beginFrame} to ${pass.endFrame}`);
      check(pass.replayable && pass.spans > 51, `${pass.spans} spans, replayable ${pass.replayable}`);
      const frame = reference('png', next);
      const vram = reference('vram', next);
      const before = reference('vram', frameK);
      const shown = await shownByPanel();
      same(shown.screen, rgbaOf(frame), 'the canvas after a step');
      for (let i = 0; i < 2; ++i) {
        same(shown.pages[i], vram.data.subarray(i * pagePixels, (i + 1) * pagePixels),
          `page ${i} after a step`);
      }

      // Span by span with the panel's keys, from the pass's start to its end.
      const drawnCanvas = () => page.evaluate(i => {
        window.inspector.refresh();
        const c = window.inspector.pageCanvas(i);
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
      }, pass.page);
      await page.focus('#inspector');
      await page.keyboard.press('Home');
      check(await page.evaluate(() => window.inspector.replayed()) === 0, 'Home: not at span 0');
      const start = rgbaOf(before, pass.page * pagePixels);
      same(await drawnCanvas(), start, 'span 0: the page as frame K left it');
      const half = Math.floor(pass.spans / 2);
      for (let s = 1; s <= pass.spans; ++s) {
        await page.keyboard.press('ArrowRight');
        if (s === half) {
          const middle = await drawnCanvas();
          check(middle.some((v, i) => v !== start[i]), 'half the spans changed nothing');
          const end = rgbaOf(frame);
          check(middle.some((v, i) => v !== end[i]), 'half the spans finished the page');
          const words = await page.textContent('#insp-span-text');
          check(words.startsWith(`Span ${half} of ${pass.spans}: Map Mask `), words);
        }
      }
      check(await page.evaluate(() => window.inspector.replayed()) === pass.spans,
        'not at the last span');
      same(await drawnCanvas(), rgbaOf(frame), 'all spans: the finished page');
      // Stepping spans did not run the machine.
      check(await page.evaluate(() => window.demo.flips()) === next, 'the machine ran');
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'a key reached the PC');
    },

    async 'inspector: closed by default, opened and closed by its button'() {
      const loaded = [];
      const listen = request => loaded.push(new URL(request.url()).pathname);
      page.on('request', listen);
      await open();
      check(await page.isHidden('#side'), 'the panel is shown');
      check(await page.evaluate(() => window.inspector === undefined), 'the panel was set up');
      check(!loaded.some(name => name.includes('inspector')),
        `the panel's files were loaded while closed: ${loaded.join(', ')}`);
      await page.click('#inspect-toggle');
      await inspectorReady();
      await page.waitForFunction(() => window.inspector.isOpen());
      page.off('request', listen);
      check(await page.evaluate(() => document.activeElement.id) === 'inspector',
        'opening the panel did not move the focus into it');
      check(await page.isVisible('#inspector'), 'the panel is not shown');
      await page.click('#inspect-toggle');
      check(!await page.evaluate(() => window.inspector.isOpen()), 'the button did not close it');
      check(await page.isHidden('#side'), 'the panel is still shown');
    },

    async 'inspector: its keys and buttons control the machine; a key on the canvas ends the demo'() {
      await page.setViewportSize({ width: 1280, height: 900 });
      await open('#inspect');
      await inspectorReady();
      await page.waitForFunction(() => window.demo.flips() >= 2);
      await page.focus('#inspector');
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.demo.state() === 'paused');
      for (const [key, rate] of [['0', 1 / 10], ['2', 1 / 2], ['1', 1]]) {
        await page.keyboard.press(key);
        check(await page.evaluate(() => window.demo.rate()) === rate, `key ${key}: not rate ${rate}`);
      }
      for (const [label, rate] of [['1/10', 1 / 10], ['1/2', 1 / 2], ['1', 1]]) {
        await page.click(`.insp-rate >> text="${label}"`);
        check(await page.evaluate(() => window.demo.rate()) === rate, `button ${label}`);
      }
      const paused = await page.evaluate(() => window.demo.flips());
      await page.focus('#inspector');
      await page.keyboard.press('s');
      await page.waitForFunction(k => window.demo.flips() === k + 1 &&
        window.demo.state() === 'paused', paused);
      await page.keyboard.press('p');
      await page.waitForFunction(k => window.demo.flips() > k + 2, paused);
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'a panel key reached the PC');
      check(await page.evaluate(() => window.demo.state()) === 'running', 'not running');

      await page.click('#screen');
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.demo.state() === 'ended');
      check(/Vorrendalquiniseth/.test(await page.evaluate(() => window.demo.text())),
        'no banner on the end screen');
    },
  };
}
