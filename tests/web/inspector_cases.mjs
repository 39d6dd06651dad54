// The inspector panel's cases of the web page's test (web_test.mjs runs them with its helpers),
// checked against the capture tool: paused at a known frame the page pictures, planes and
// palette equal `demo-capture --vram K` (and the canvas `--png K`); the register table reads the
// unchained mode; a step advances exactly one frame; stepping the last pass span by span ends on
// the finished page, with the program list and the slider following each other; the planes
// follow the page drawn; pointing marks the byte in the planes; the time figures; the text mode
// after the end; the layout at 1280x800, 1024x768 and on a phone; names, announced status
// lines, the keyboard alone; the counts as numbers; a paused panel that schedules no redraw, and
// the sections in view following a running demo;
// and the solid: the faces it lists as drawn against the spans of the pass and the captured
// page, its figures against the first pass worked by hand and an edge-on face, and the section
// at frame 0, while replaying face by face, pointed at, and after the end.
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
      planePage: window.inspector.planesPage(),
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

  // Once the panel has drawn what changed, and schedules nothing more.
  const settled = () => page.evaluate(() => window.inspector.settled());

  const widen = v => ((v << 2) | (v >> 4)) & 0xFF;
  const hex4 = v => v.toString(16).toUpperCase().padStart(4, '0');

  return {
    inspector_vram: ['inspector: paused by #inspect&pause=K, pages, planes and palette equal --vram K', async () => {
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
      check(/: shown/.test(captions[shown.shownPage]) &&
        /being drawn/.test(captions[1 - shown.shownPage]), `captions: ${captions.join(' / ')}`);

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
        `A000:${hex4(0x4000 + offset)} (${hex4(0x4000 + offset)}; row ${y}, byte ${x >> 2} of ` +
        'page 4000h)';
      const said = await page.textContent('#insp-pointer');
      check(said === want, `pointer: '${said}', not '${want}'`);

      // And at a pixel of the canvas, which shows page 0x0000.
      const screen = await page.locator('#screen').boundingBox();
      const [sx, sy] = [37, 150];
      await page.mouse.move(Math.round(screen.x + (sx + 0.5) * screen.width / width),
        Math.round(screen.y + (sy + 0.5) * screen.height / height));
      const onScreen = await page.textContent('#insp-pointer');
      const prefix = `x ${sx}, y ${sy}: colour ${frame.data[sy * width + sx]} (`;
      const at = hex4(sy * 80 + (sx >> 2));
      check(onScreen.startsWith(prefix) && onScreen.endsWith(`plane ${sx % 4}, byte ` +
        `A000:${at} (${at}; row ${sy}, byte ${sx >> 2} of page 0000h)`),
        `pointer on the canvas: '${onScreen}'`);

      // An entry chosen by the keyboard is named with its levels and its colour on the screen:
      // ten rows down, entry 160 (A0h), a red band's.
      await page.focus('#insp-palette');
      for (let i = 0; i < 10; ++i) await page.keyboard.press('ArrowDown');
      const [r, g, b] = vram.palette[160];
      const colour = [r, g, b].map(v => v.toString(16).toUpperCase().padStart(2, '0')).join('');
      const entry = await page.textContent('#insp-palette-info');
      const wantEntry = `entry 160 (0A0h): red ${shown.dac[480]}, green ${shown.dac[481]}, blue ` +
        `${shown.dac[482]} of 63; shown as #${colour}`;
      check(r !== b && entry === wantEntry, `palette: '${entry}', not '${wantEntry}'`);
    }],

    inspector_registers: ['inspector: the register table reads the unchained mode', async () => {
      await openAt(frameK);
      await page.evaluate(() => window.inspector.refresh());
      const rows = await page.$$eval('#insp-registers tbody tr',
        trs => trs.map(tr => Array.from(tr.cells).map(td => td.textContent)));
      const byName = Object.fromEntries(rows.map(r => [r[0], r]));
      const table = [
        ['Miscellaneous Output', '63h', /400 lines/],
        ['Memory Mode', '06h', /^Unchained/],
        ['Maximum Scan Line', '41h', /200 rows fill the 400 lines/],
        ['Underline Location', '00h', /Double-word addressing off/],
        ['Mode Control', '0E3h', /^Byte mode/],
        ['Offset', '28h', /Rows start 80 byte positions apart/],
        // Frame K shows page 0x0000; the next flip is written only after the next pass.
        ['Start Address', '0000h', /page 0000h \(A000:0000, the first\)/],
        ['Start Address, latched', '0000h', /shows page 0000h/],
        ['Graphics Mode', '40h', /write mode 0|Write mode 0/],
        ['Bit Mask', '0FFh', /All eight bits/],
        ['Attribute Mode Control', '41h', /8-bit colour/],
        ['Map Mask', null, /A store writes its byte into/],
      ];
      for (const [name, value, meaning] of table) {
        const row = byName[name];
        check(row, `no row ${name}`);
        check(value === null || row[2] === value, `${name}: ${row[2]}, not ${value}`);
        check(meaning.test(row[4]), `${name}: '${row[4]}'`);
      }
    }],

    inspector_counts: ['inspector: the counts table writes each count of the pass, grouped', async () => {
      await openAt(frameK);
      await page.evaluate(() => window.inspector.refresh());
      const pass = await page.evaluate(() => window.inspector.pass());
      const rows = await page.$$eval('#insp-pass tbody tr',
        trs => Object.fromEntries(trs.map(tr => [tr.cells[0].textContent, tr.cells[1].textContent])));
      const writes = name => pass.portWrites.find(w => w.name === name).count;
      // [row, the pass's count]: the Map Mask is set thousands of times a pass.
      const table = [
        ['port writes: Sequencer Map Mask', writes('Sequencer Map Mask')],
        ['port writes: CRTC Start Address High', writes('CRTC Start Address High')],
        ['port reads (Input Status 1 polls and others)', pass.portReads],
        ['bytes written (window offsets)', pass.bytesWritten],
        ['spans', pass.spans],
        ['operations', pass.events],
      ];
      check(writes('Sequencer Map Mask') >= 1000, `${writes('Sequencer Map Mask')} Map Mask writes`);
      for (const [name, count] of table) {
        check(rows[name] === count.toLocaleString('en'), `${name}: '${rows[name]}', not ${count}`);
      }
      check(Object.values(rows).every(v => /^\d{1,3}(,\d{3})*$/.test(v)),
        `counts: ${Object.values(rows).join(' / ')}`);
    }],

    inspector_reopened: ['inspector: reopened, it keeps the last pass only while the machine stood still', async () => {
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
      // No pass known: no page drawn, and the planes follow the hidden page, the one being drawn.
      const planes = await page.evaluate(() => ({ drawn: window.inspector.planesPage(),
        shown: window.demo.module._inspector_shown_page() }));
      check(p.page === -1 && planes.drawn === 1 - planes.shown, `with no pass the page is ` +
        `${p.page} and the planes follow page ${planes.drawn} (page ${planes.shown} is shown)`);
      // Recording starts at the next retrace: the pass after that one is the first it holds.
      await stepTo(frameK + 3);
      await stepTo(frameK + 4);
      p = await pass();
      check(p.complete && p.beginFrame === frameK + 3 && p.endFrame === frameK + 4,
        `the first whole pass after reopening ran from ${p.beginFrame} to ${p.endFrame}`);
    }],

    inspector_step: ['inspector: a step advances one frame; the spans of its pass end on the finished page', async () => {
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
      await page.evaluate(() => window.inspector.refresh());
      const last = await page.textContent('#insp-span-text');
      check(last.startsWith(`Span ${pass.spans} of ${pass.spans}: Map Mask `), last);
      same(await drawnCanvas(), rgbaOf(frame), 'all spans: the finished page');
      // Stepping spans did not run the machine.
      check(await page.evaluate(() => window.demo.flips()) === next, 'the machine ran');
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'a key reached the PC');
    }],

    inspector_toggle: ['inspector: closed by default, opened and closed by its button', async () => {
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
      const pressed = () => page.getAttribute('#inspect-toggle', 'aria-pressed');
      check(await pressed() === 'true', `open, the button says pressed ${await pressed()}`);
      await page.click('#inspect-toggle');
      check(!await page.evaluate(() => window.inspector.isOpen()), 'the button did not close it');
      check(await page.isHidden('#side'), 'the panel is still shown');
      check(await pressed() === 'false', `closed, the button says pressed ${await pressed()}`);
    }],

    inspector_keys: ['inspector: its keys and buttons control the machine; a key on the canvas ends the demo', async () => {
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

      // Focused, not clicked: a tap on the picture ends the demo by itself.
      await page.focus('#stage');
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.demo.state() === 'ended');
      check((await page.evaluate(() => window.demo.text())).includes(captures.banner),
        'no banner on the end screen');
    }],

    inspector_program: ['inspector: the program list and the span slider follow each other', async () => {
      await openAt(frameK);
      const pass = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.pass(); });
      const all = await page.evaluate(n => window.inspector.program(0, n), pass.events);
      check(all.total === pass.events && all.lines.length === pass.events,
        `${all.total} lines for ${pass.events} operations`);
      // The pass begins in the retrace wait and the background's Map Mask, and ends with the
      // flip to the page it drew (0x0000).
      const codes = all.lines.map(l => l.code);
      check(codes[0] === 'in 3DAh' && codes[2] === 'out 3C4h, 0F02h' &&
        /^fill A000:0000, 160 words of /.test(codes[3]), `first lines: ${codes.slice(0, 4).join(' / ')}`);
      check(codes[codes.length - 2] === 'out 3D4h, 000Ch' && codes[codes.length - 1] === 'out 3D4h, 000Dh',
        `last lines: ${codes.slice(-2).join(' / ')}`);
      const current = () => page.$$eval('#insp-program .insp-current', rows =>
        rows.map(r => Number(r.dataset.span)));
      // The slider moves the list: span 300's lines are in view and marked.
      await page.evaluate(() => { window.inspector.showSpans(300); window.inspector.refresh(); });
      let marked = await current();
      check(marked.length > 0 && marked.every(g => g === 300), `marked groups: ${marked}`);
      const inView = await page.evaluate(() => {
        const box = document.getElementById('insp-program').getBoundingClientRect();
        return Array.from(document.querySelectorAll('#insp-program .insp-current')).some(r => {
          const b = r.getBoundingClientRect();
          return b.top >= box.top && b.bottom <= box.bottom;
        });
      });
      check(inView, 'the marked span is not in view in the list');
      check(await page.inputValue('#insp-span') === '300', 'the slider is not at 300');
      // A line chosen in the list moves the slider and the replay to its span.
      const row = page.locator('#insp-program .insp-line[data-span="302"]').first();
      await row.click();
      await page.evaluate(() => window.inspector.refresh());
      check(await page.evaluate(() => window.inspector.replayed()) === 302, 'a click on span 302');
      check(await page.inputValue('#insp-span') === '302', 'the slider did not follow the list');
      marked = await current();
      check(marked.length > 0 && marked.every(g => g === 302), `marked after the click: ${marked}`);
      const words = await page.textContent('#insp-span-text');
      check(/^Span 302 of \d+: Map Mask 0[0-9A-F]h \(plane/.test(words), words);
      // The background's span: its 50 colours, not one.
      await page.evaluate(() => { window.inspector.showSpans(1); window.inspector.refresh(); });
      const first = await page.textContent('#insp-span-text');
      check(first.includes('16,000 bytes from A000:0000 (0000) to A000:3E7F, 50 colours from 129 to 178'),
        first);
    }],

    inspector_planes: ['inspector: the planes follow the page the replay or the last pass drew', async () => {
      await openAt(frameK);  // pass 36 drew page 0x0000
      check(await page.evaluate(() => window.inspector.planesPage()) === 0, 'not page 0000');
      await page.click('text=Step pass');  // pass 37 draws page 0x4000
      await page.waitForFunction(k => window.demo.flips() === k && window.demo.state() === 'paused',
        frameK + 1);
      await page.evaluate(() => window.inspector.refresh());
      check(await page.evaluate(() => window.inspector.planesPage()) === 1, 'not page 4000');
      const vram = reference('vram', frameK + 1);
      const planeOf = k => rgbaOf(vram, 0, 16000, c => pagePixels + 4 * c + k);
      const canvas = k => page.evaluate(k => {
        window.inspector.refresh();
        const c = window.inspector.planeCanvas(k);
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
      }, k);
      same(await canvas(2), planeOf(2), 'plane 2 of page 4000 after the step');
      // Replaying to span 0 shows page 4000 as the last pass found it.
      await page.evaluate(() => { window.inspector.showSpans(0); window.inspector.refresh(); });
      const before = reference('vram', frameK - 1);
      same(await canvas(1), rgbaOf(before, 0, 16000, c => pagePixels + 4 * c + 1),
        'plane 1 at span 0: page 4000 as it stood');
      // A page picked by hand stays.
      await page.selectOption('#insp-plane-page', '0');
      check(await page.evaluate(() => window.inspector.planesPage()) === 0, 'the pick did not hold');
    }],

    inspector_pointing: ['inspector: pointing at a page pixel marks its byte in the four planes', async () => {
      await openAt(frameK);
      await page.selectOption('#insp-plane-page', '1');
      const box = await page.locator('#insp-page-1').boundingBox();
      const [x, y] = [150, 60];
      await page.mouse.move(Math.round(box.x + (x + 0.5) * box.width / width),
        Math.round(box.y + (y + 0.5) * box.height / height));
      const marks = await page.evaluate(() => [0, 1, 2, 3].map(k => {
        const canvas = window.inspector.planeCanvas(k);
        const mark = canvas.parentElement.querySelector('.insp-pixel');
        const c = canvas.getBoundingClientRect();
        const m = mark.getBoundingClientRect();
        return { hidden: mark.hidden, plane: mark.classList.contains('insp-pixel-plane'),
          col: Math.floor((m.left + m.width / 2 - c.left) / c.width * 80),
          row: Math.floor((m.top + m.height / 2 - c.top) / c.height * 200) };
      }));
      marks.forEach((m, k) => {
        check(!m.hidden && m.col === x >> 2 && m.row === y,
          `plane ${k}'s mark: ${JSON.stringify(m)}, not column ${x >> 2}, row ${y}`);
        check(m.plane === (k === x % 4), `plane ${k} marked as the pixel's plane: ${m.plane}`);
      });
    }],

    inspector_time: ["inspector: the pass's time in this browser and on a PC at DOSBox's speed", async () => {
      await openAt(frameK);
      let pass = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.pass(); });
      // A run to a frame is on the virtual clock: said so, no figure.
      check(!pass.hostTime.shown && /virtual clock/.test(pass.hostTime.words), pass.hostTime.words);
      check(pass.dosTime.shown && /^On a PC at DOSBox's default 3,000 cycles: \d+\.\d ms of the 14\.27 ms frame \(pass 36 of the 360-pass cycle/
        .test(pass.dosTime.words), pass.dosTime.words);
      check(await page.textContent('#insp-dos-text') === pass.dosTime.words, 'the figure is not shown');
      // Passes in real time, paused after three frames, again until the last pass drew (on a
      // loaded machine the demo falls behind, and a retrace may pass in which it only waited).
      const drawnPass = async () => {
        for (let tries = 0; tries < 50; ++tries) {
          await page.evaluate(() => window.demo.resume());
          const from = await page.evaluate(() => window.demo.flips());
          await page.waitForFunction(k => window.demo.flips() >= k, from + 3);
          await page.evaluate(() => window.demo.pause());
          const drawn = await page.evaluate(() => {
            window.inspector.refresh();
            return window.inspector.pass();
          });
          if (drawn.drew) return drawn;
        }
        throw new Error('in 50 runs of three frames, no last pass drew');
      };
      // A figure where the clock is fine enough, else the reason.
      pass = await drawnPass();
      const isolated = await page.evaluate(() => window.crossOriginIsolated);
      if (pass.clockStep > 503) {
        check(!pass.hostTime.shown && /too coarse/.test(pass.hostTime.words), pass.hostTime.words);
      } else {
        check(pass.hostTime.shown && /^In this browser, on the model's clock: the pass drew for /
          .test(pass.hostTime.words), pass.hostTime.words);
      }
      check(!/virtual clock/.test(pass.hostTime.words), `in real time: ${pass.hostTime.words}`);
      check(isolated || pass.clockStep > 503,
        `a page that is not cross-origin isolated has a ${pass.clockStep}-dot clock`);
      // At a tenth of the speed the model's clock moves in a tenth of the steps.
      await page.evaluate(() => window.demo.setRate(0.1));
      const slow = await drawnPass();
      await page.evaluate(() => window.demo.setRate(1));
      check(Math.abs(slow.clockStep - Math.max(1, Math.round(pass.clockStep / 10))) <= 1,
        `at 1/10 speed the clock's step is ${slow.clockStep} dots, at full speed ${pass.clockStep}`);
      check(slow.hostTime.shown || !isolated, `at 1/10 speed: ${slow.hostTime.words}`);
    }],

    inspector_text_mode: ['inspector: after the end it says text mode, shows the text screen, disables the rest', async () => {
      await openAt(frameK);
      await page.evaluate(() => window.demo.resume());
      // Focused, not clicked: a tap on the picture ends the demo by itself.
      await page.focus('#stage');
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.demo.state() === 'ended');
      await page.evaluate(() => window.inspector.refresh());
      const said = await page.textContent('#insp-mode');
      check(/text mode/.test(said) && await page.isVisible('#insp-mode'), `mode: '${said}'`);
      const captions = await page.$$eval('.insp-pages figcaption', nodes => nodes.map(n => n.textContent));
      check(captions.every(c => !/: shown|being drawn/.test(c)), `captions: ${captions.join(' / ')}`);
      for (const name of ['Pause', 'Step pass', '1/2']) {
        check(await page.isDisabled(`#inspector .insp-head button >> text="${name}"`), `${name} is enabled`);
      }
      check(await page.isDisabled('#insp-span'), 'the span slider is enabled');
      const rows = await page.$$eval('#insp-registers tbody tr', trs => trs.map(tr => tr.cells[4].textContent));
      check(rows.every(r => !/page 0000h|page 4000h|Unchained/.test(r)), `meanings: ${rows.join(' / ')}`);
      const screen = await page.evaluate(() => {
        const pre = document.getElementById('insp-text');
        const style = getComputedStyle(pre);
        return { text: pre.textContent, font: parseFloat(style.fontSize), hidden: !pre.checkVisibility(),
          fits: pre.scrollWidth <= pre.clientWidth + 1 };
      });
      check(!screen.hidden && screen.text.includes(captures.banner), 'no text screen');
      check(screen.font >= 10 && screen.fits, `the text screen: ${screen.font}px, fits ${screen.fits}`);
      // The page's own end screen stays readable beside the panel: 80 columns at 10 px or more.
      const pageFont = await page.evaluate(() =>
        parseFloat(getComputedStyle(document.getElementById('text-screen')).fontSize));
      check(pageFont >= 10, `the end screen beside the panel: ${pageFont}px`);
    }],

    inspector_layout: ['inspector: the layout at 1280x800, 1024x768 and on a phone', async () => {
      const boxes = () => page.evaluate(() => {
        const r = s => { const b = document.querySelector(s).getBoundingClientRect();
          return { x: b.x, y: b.y, w: b.width, h: b.height }; };
        const side = document.getElementById('side');
        return { screen: r('#screen'), side: r('#side'), head: r('.insp-head'),
          pages: [r('#insp-page-0'), r('#insp-page-1')], planes: r('.insp-planes'),
          sideWide: side.scrollWidth > side.clientWidth + 1,
          pageWide: document.documentElement.scrollWidth > window.innerWidth + 1,
          planeScroll: getComputedStyle(document.querySelector('.insp-planes')).overflowY };
      });
      await page.setViewportSize({ width: 1280, height: 800 });
      await open(`#inspect&pause=${frameK}`);
      await inspectorReady();
      let b = await boxes();
      check(b.screen.w >= 640 && b.screen.h >= 480, `the picture at 1280x800: ${b.screen.w}x${b.screen.h}`);
      check(b.head.h <= 90, `the pinned rows are ${b.head.h} px tall`);
      for (const across of ['4', '2', '1']) {
        await page.selectOption('#insp-plane-zoom', across);
        await page.evaluate(() => window.inspector.refresh());
        b = await boxes();
        check(b.planes.w <= b.side.w && !b.sideWide && b.planeScroll === 'visible',
          `planes ${across} to a row: ${b.planes.w} px in ${b.side.w}, own scroll ${b.planeScroll}`);
      }
      await page.setViewportSize({ width: 1024, height: 768 });
      await settled();
      b = await boxes();
      check(Math.abs(b.pages[0].y - b.pages[1].y) < 1 && b.pages[0].w >= 300,
        `the pages at 1024x768: ${JSON.stringify(b.pages)}`);
      await page.setViewportSize({ width: 1280, height: 900 });

      // A phone: the panel below the picture, scrolling with the page, a short pinned part.
      const phone = await page.context().browser().newContext({ viewport: { width: 390, height: 844 },
        isMobile: true, hasTouch: true });
      const small = await phone.newPage();
      try {
        await small.goto(page.url().replace(/#.*$/, '') + `#inspect&pause=${frameK}`);
        await small.waitForFunction(() => window.inspector !== undefined);
        await small.evaluate(() => window.inspector.ready);
        const p = await small.evaluate(() => {
          const r = s => document.querySelector(s).getBoundingClientRect();
          const side = document.getElementById('side');
          return { screen: r('#screen').bottom, side: r('#side').top, head: r('.insp-head').height,
            sideWide: side.scrollWidth > side.clientWidth + 1, scrolls: side.scrollHeight > side.clientHeight + 1 };
        });
        check(p.side >= p.screen - 1, `the panel at ${p.side} is not below the picture (${p.screen})`);
        check(p.head <= 844 / 5, `the pinned part is ${p.head} px tall`);
        check(!p.sideWide && !p.scrolls, `the panel scrolls on its own: ${JSON.stringify(p)}`);
        // The page scrolls; the pinned rows stay at the top.
        await small.evaluate(() => window.scrollTo(0, 1500));
        const head = await small.evaluate(() => document.querySelector('.insp-head').getBoundingClientRect().top);
        check(Math.abs(head) < 2, `scrolled, the pinned rows are at ${head}`);
        // A tap on a page names a pixel.
        const box = await small.locator('#insp-page-0').boundingBox();
        await small.evaluate(() => document.getElementById('insp-page-0').scrollIntoView({ block: 'center' }));
        const at = await small.locator('#insp-page-0').boundingBox();
        await small.touchscreen.tap(at.x + at.width / 2, at.y + at.height / 2);
        check(/^x 16\d, y (9\d|10\d): colour/.test(await small.textContent('#insp-pointer')),
          `after a tap: ${await small.textContent('#insp-pointer')} (${box.width})`);
      } finally {
        await phone.close();
      }
    }],

    inspector_names: ['inspector: names, announced status lines and the keyboard alone', async () => {
      await openAt(frameK);
      const unnamed = await page.evaluate(() => Array.from(
        document.querySelectorAll('#inspector button, #inspector select, #inspector input')).filter(c =>
        !(c.getAttribute('aria-label') || c.labels?.length || c.textContent.trim())).map(c => c.outerHTML));
      check(unnamed.length === 0, `controls without a name: ${unnamed.join(' ')}`);
      const live = await page.$$eval('#insp-status, #insp-span-text, #insp-pointer, #insp-mode',
        nodes => nodes.map(n => n.getAttribute('aria-live')));
      check(live.every(v => v === 'polite'), `aria-live: ${live}`);
      // Tab from the panel reaches Step pass; Enter steps one pass and keeps the focus there.
      await page.focus('#inspector');
      let name = '';
      for (let i = 0; i < 5 && name !== 'Step pass'; ++i) {
        await page.keyboard.press('Tab');
        name = await page.evaluate(() => document.activeElement.textContent);
      }
      check(name === 'Step pass', `Tab reached '${name}'`);
      await page.keyboard.press('Enter');
      await page.waitForFunction(k => window.demo.flips() === k && window.demo.state() === 'paused', frameK + 1);
      check(await page.evaluate(() => document.activeElement.textContent) === 'Step pass', 'the focus moved');
      // The program list and a page picture take their keys: Down a span on, arrows a pixel on.
      await page.focus('#insp-program');
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowDown');
      check(await page.evaluate(() => window.inspector.replayed()) === 1, 'Down in the list');
      await page.focus('#insp-page-0');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowDown');
      check((await page.textContent('#insp-pointer')).startsWith('x 1, y 1: '), 'arrows on a page');
      check(await page.evaluate(() => window.demo.keyWaiting()) === 0, 'a key reached the PC');
    }],

    inspector_idle: ['inspector: paused and open, it schedules no redraw until something changes', async () => {
      await openAt(frameK);
      // The panel draws the sections that come into view after it opened; then nothing.
      await settled();
      const count = () => page.evaluate(() => new Promise(resolve => {
        let frames = 0;
        let timers = 0;
        // Only the panel's own calls count (its module is inspector.js).
        const mine = () => /inspector\.js/.test(new Error().stack);
        const raf = window.requestAnimationFrame;
        const timeout = window.setTimeout;
        window.requestAnimationFrame = f => { frames += mine() ? 1 : 0; return raf(f); };
        window.setTimeout = (f, ms) => { timers += mine() ? 1 : 0; return timeout(f, ms); };
        timeout(() => {
          window.requestAnimationFrame = raf;
          window.setTimeout = timeout;
          resolve({ frames, timers });
        }, 1000);
      }));
      const idle = await count();
      check(idle.frames === 0 && idle.timers === 0, `paused: ${JSON.stringify(idle)} in a second`);
      await page.evaluate(() => window.demo.resume());
      const running = await count();
      check(running.frames > 0, 'running, the panel did not redraw');
    }],
    inspector_follows: ['inspector: while the demo runs, each section scrolled into view follows it', async () => {
      // One row a section: its node, and what it shows a person (an expression read in the
      // page). Scrolled into view while the machine runs (at a tenth of its speed, so that the
      // demo is far from its end), what it shows must change with the passes, without a refresh
      // asked for.
      const shows = [
        ['the page picture', 'insp-page-0', `(() => {
          const c = window.inspector.pageCanvas(0);
          const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let h = 0;
          for (let i = 0; i < data.length; i += 4) h = (h * 31 + data[i]) >>> 0;
          return String(h);
        })()`],
        ['the counts of the pass', 'insp-pass', "document.getElementById('insp-pass').textContent"],
        ["the solid's angles", 'insp-solid-angles',
          "document.getElementById('insp-solid-angles').textContent"],
      ];
      await openAt(frameK);
      await page.evaluate(() => window.demo.setRate(1 / 10));
      await page.evaluate(() => window.demo.resume());
      for (const [what, id, shown] of shows) {
        await page.evaluate(i => document.getElementById(i).scrollIntoView({ block: 'center' }), id);
        await settled();
        const before = await page.evaluate(shown);
        const from = await page.evaluate(() => window.demo.flips());
        // Bounded by the passes it waits through, not by time: 30 frames take 4 s at this rate.
        await page.waitForFunction(
          `${shown} !== ${JSON.stringify(before)} || window.demo.flips() > ${from + 30}`);
        const now = await page.evaluate(shown);
        const to = await page.evaluate(() => window.demo.flips());
        check(await page.evaluate(() => window.demo.state()) === 'running', `${what}: not running`);
        check(now !== before, `${what} stood still from frame ${from} to ${to}: ${now.slice(0, 80)}`);
      }
    }],

    inspector_solid_faces: ['inspector: the solid lists as drawn the faces whose spans the pass holds, in their colours on the page', async () => {
      await openAt(frameK);
      await page.evaluate(() => document.getElementById('insp-solid').scrollIntoView());
      await page.evaluate(() => window.inspector.settled());
      const s = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.solid(); });
      const pass = await page.evaluate(() => window.inspector.pass());
      // Pass 36: each pass turns the solid 2, 1 and 2 degrees about x, y and z.
      check(s.workedOut && s.pass === frameK - 1 && s.angles.join() === '72,36,72',
        `pass ${s.pass} at angles ${s.angles}`);
      // The table entries: sin and cos of whole degrees times 65536, truncated.
      const entry = (f, a) => Math.trunc(f(a * Math.PI / 180) * 65536);
      s.trig.forEach((t, axis) => {
        check(t.angle === s.angles[axis] && t.sine === entry(Math.sin, t.angle) &&
          t.cosine === entry(Math.cos, t.angle), `axis ${axis}: ${JSON.stringify(t)}`);
        check(t.sineHex === `${t.sine.toString(16).toUpperCase().padStart(8, '0')}h`, t.sineHex);
      });
      const angleRows = await page.$$eval('#insp-solid-angles tbody tr', trs =>
        trs.map(tr => Array.from(tr.cells).map(td => td.textContent)));
      check(angleRows[0][0] === 'z' && angleRows[0][2].startsWith(`${s.trig[2].sineHex} = `) &&
        angleRows[2][0] === 'x', `angle rows: ${JSON.stringify(angleRows)}`);

      // The faces whose spans the pass holds, in the order their spans come, from the program:
      // every span but the background's names a face, rows 1 to its count, each inside its
      // face's corners.
      const lines = await page.evaluate(n => window.inspector.program(0, n).lines, pass.events);
      const opening = lines.filter(l => l.opens);
      check(opening.length === pass.spans, `${opening.length} spans open of ${pass.spans}`);
      check(opening[0].face === undefined && opening.slice(1).every(l => l.face !== undefined),
        'a span after the background names no face, or the background names one');
      const order = [];
      const rows = new Map();
      for (const l of opening.slice(1)) {
        if (order[order.length - 1] !== l.face) order.push(l.face);
        const f = s.faces[l.face];
        const xs = [f.screen[0], f.screen[2], f.screen[4]];
        const ys = [f.screen[1], f.screen[3], f.screen[5]];
        check(l.y >= Math.min(...ys) && l.y <= Math.max(...ys) && l.left >= Math.min(...xs) &&
          l.right <= Math.max(...xs) && l.left <= l.right && l.rows === f.rows,
        `face ${l.face}'s row ${l.row} (y ${l.y}, ${l.left} to ${l.right}) is outside its corners`);
        const last = rows.get(l.face) || 0;
        check(l.row === last || l.row === last + 1, `face ${l.face}: row ${l.row} after ${last}`);
        rows.set(l.face, l.row);
      }
      const drawn = s.faces.flatMap((f, k) => (f.drawn ? [k] : []));
      check(order.join() === drawn.join(), `spans of faces ${order}, drawn ${drawn}`);
      drawn.forEach(k => check(rows.get(k) === s.faces[k].rows, `face ${k}: ${rows.get(k)} rows`));
      const table = await page.$$eval('#insp-solid-faces tbody tr', trs =>
        trs.map(tr => Array.from(tr.cells).map(td => td.textContent)));
      check(table.length === 20 && table.every((r, k) => (r[8] === 'drawn') === s.faces[k].drawn),
        `the faces' table: ${table.map(r => r[8]).join(', ')}`);

      // The captured page the pass drew: each pixel well inside a drawn face's triangle holds
      // that face's colour. Well inside: 3 pixels from every edge, since a row's ends may lie
      // up to two columns beyond the exact edge (the middle corner's row is found by a
      // truncated slope and a floor, and an edge toward larger x stops a column short).
      const vram = reference('vram', frameK);
      let checked = 0;
      for (const k of drawn) {
        const f = s.faces[k];
        const p = [0, 2, 4].map(i => [f.screen[i], f.screen[i + 1]]);
        const edges = [0, 1, 2].map(i => {
          const [a, b] = [p[i], p[(i + 1) % 3]];
          const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
          return (x, y) => ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / length;
        });
        for (let y = 0; y < height; ++y) {
          for (let x = 0; x < width; ++x) {
            const d = edges.map(e => e(x, y));
            if (!(d.every(v => v >= 3) || d.every(v => v <= -3))) continue;
            const colour = vram.data[s.page * pagePixels + y * width + x];
            check(colour === f.colour, `face ${k} at ${x},${y}: colour ${colour}, not ${f.colour}`);
            ++checked;
          }
        }
      }
      check(checked > 2000, `only ${checked} pixels inside the faces`);
    }],

    inspector_solid_by_hand: ["inspector: the solid's figures at the first pass, as worked by hand, and a face seen edge-on", async () => {
      // Pass 360 turns the solid as pass 0 does (the cycle is 360 passes), and is recorded whole
      // however late the panel opened on the way there (pass 0 is only when it opened first).
      await openAt(361);
      let s = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.solid(); });
      check(s.workedOut && s.inTrace && s.pass === 360 && s.angles.join() === '0,0,0',
        `pass ${s.pass}: ${s.angles}, in the recording ${s.inTrace}`);
      const model = [[-80, 0, 40], [-25, -77, 40], [64, -48, 40], [64, 47, 40], [-25, 76, 40],
        [-65, -48, -40], [24, -77, -40], [80, 0, -40], [24, 76, -40], [-65, 47, -40], [0, 0, 80],
        [0, 0, -80]];
      // Unturned, only the aspect changes them: y times 5/6, floored.
      const view = [[-80, 0, 40], [-25, -65, 40], [64, -40, 40], [64, 39, 40], [-25, 63, 40],
        [-65, -40, -40], [24, -65, -40], [80, 0, -40], [24, 63, -40], [-65, 39, -40], [0, 0, 80],
        [0, 0, -80]];
      check(JSON.stringify(s.model) === JSON.stringify(model), `model: ${JSON.stringify(s.model)}`);
      check(JSON.stringify(s.view) === JSON.stringify(view), `view: ${JSON.stringify(s.view)}`);
      const f2 = s.faces[2];
      const want = { corners: [3, 10, 2], e1: [-64, -39, 40], e2: [0, -79, 0], cross: [3160, 0, 5056],
        squares: 35548736, length: 5962, normal: [34735, 0, 55576], shade: 54, colour: 54,
        screen: [224, 139, 160, 100, 224, 60] };
      for (const [key, value] of Object.entries(want)) {
        check(JSON.stringify(f2[key]) === JSON.stringify(value), `face 2's ${key}: ${f2[key]}`);
      }
      const shades = { 0: 53, 1: 52, 2: 54, 3: 51, 4: 53, 10: 11, 11: 10, 12: 12, 13: 10, 14: 11 };
      s.faces.forEach((f, k) => {
        check(f.drawn === (k in shades) && (!f.drawn || f.shade === shades[k]) &&
          (f.drawn || f.normal[2] < 0), `face ${k}: drawn ${f.drawn}, shade ${f.shade}`);
      });
      // The vertex table and face 2 worked through, as the section writes them once in view.
      await page.evaluate(() => document.getElementById('insp-solid').scrollIntoView());
      await page.evaluate(() => { window.inspector.markFace(2); window.inspector.refresh(); });
      await page.evaluate(() => window.inspector.settled());
      await page.waitForFunction(() =>
        document.querySelectorAll('#insp-solid-vertices tbody tr').length === 12);
      const vertex1 = await page.$$eval('#insp-solid-vertices tbody tr', trs =>
        Array.from(trs[1].cells).map(td => td.textContent));
      check(vertex1.join(' | ') === '1 | -25, -77, 40 | -25, -77, 40 | -25, -77, 40 | ' +
        '-25, -77, 40 | -25, -65, 40', `vertex 1: ${vertex1}`);
      const worked = await page.textContent('#insp-solid-face');
      for (const part of ['vertices 3, 10, 2', 'e1 × e2 = (3160, 0, 5056)', 'sum to 35,548,736',
        'isqrt32 of that is 5,962', '(34735, 0, 55576)', '= 54; colour 0 × 64 + 54 = 54']) {
        check(worked.includes(part), `face 2 worked through: '${worked}' has no '${part}'`);
      }
      // Pass 371, as pass 11 (angles 22, 11, 22): face 11 is seen exactly edge-on, not drawn.
      await openAt(372);
      s = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.solid(); });
      const f11 = s.faces[11];
      check(s.angles.join() === '22,11,22' && f11.normal[2] === 0 && f11.shade === -1 && !f11.drawn,
        `pass ${s.pass}, face 11: ${JSON.stringify(f11)}`);
    }],

    inspector_solid_states: ['inspector: the solid at frame 0, replayed face by face, pointed at, and after the end', async () => {
      await openAt(0);
      await page.evaluate(() => window.inspector.refresh());
      // Frame 0 is the machine's first retrace, as in the capture tool (the machine's clock
      // stands before it until the demo waits for it): no pass was recorded before it.
      check(/^No pass recorded yet/.test(await page.textContent('#insp-solid-note')) &&
        await page.isHidden('#insp-solid .insp-solid-body'),
      `frame 0: '${await page.textContent('#insp-solid-note')}'`);
      await page.click('text=Step pass');
      await page.waitForFunction(() => window.demo.flips() === 1 && window.demo.state() === 'paused');
      const s = await page.evaluate(() => { window.inspector.refresh(); return window.inspector.solid(); });
      const pass = await page.evaluate(() => window.inspector.pass());
      check(s.workedOut && s.pass === 0 && await page.isVisible('#insp-solid-faces'), 'not worked out');
      const drawn = s.faces.flatMap((f, k) => (f.drawn ? [k] : []));
      const first = s.faces[drawn[0]];
      const last = drawn[drawn.length - 1];
      const f = s.faces[last];
      const cx = Math.round((f.screen[0] + f.screen[2] + f.screen[4]) / 3);
      const cy = Math.round((f.screen[1] + f.screen[3] + f.screen[5]) / 3);
      const pointAt = async (i, x, y) => {
        const box = await page.locator(`#insp-page-${i}`).boundingBox();
        await page.mouse.move(Math.round(box.x + (x + 0.5) * box.width / width),
          Math.round(box.y + (y + 0.5) * box.height / height));
        return page.textContent('#insp-owner');
      };
      // Not replaying: the finished page.
      let owner = await pointAt(s.page, cx, cy);
      check(owner === `Stored last by face ${last} in the last pass.`, owner);
      check(await page.evaluate(() => window.inspector.face()) === last, 'pointing marked no face');
      owner = await pointAt(s.page, 3, 190);
      check(owner === 'Background band 48, stored in the last pass.', owner);

      // Face by face: the background's end, the first face's end, and back.
      await page.focus('#inspector');
      await page.keyboard.press('Home');
      const replayed = () => page.evaluate(() => window.inspector.replayed());
      await page.keyboard.press('Shift+ArrowRight');
      check(await replayed() === first.firstSpan, `the background ends at ${await replayed()}`);
      await page.keyboard.press('Shift+ArrowRight');
      const end = first.firstSpan + first.spans;
      check(await replayed() === end, `face ${drawn[0]} ends at ${await replayed()}, not ${end}`);
      await page.evaluate(() => window.inspector.refresh());
      check(await page.evaluate(() => window.inspector.face()) === drawn[0], 'the face is not marked');
      const said = await page.textContent('#insp-span-text');
      check(new RegExp(`^Span ${end} of ${pass.spans}: Map Mask .*; face ${drawn[0]}, row ` +
        `${first.rows} of ${first.rows}: y \\d+, columns \\d+ to \\d+\\.$`).test(said), said);
      const note = await page.textContent('#insp-solid-replay');
      check(note.startsWith(`Replay, span ${end} of ${pass.spans.toLocaleString('en')}: face ` +
        `${drawn[0]}, row `), note);
      // Marked in both pages and in the program list.
      const marks = await page.evaluate(() => Array.from(document.querySelectorAll('.insp-page-face'))
        .map(m => ({ shown: m.style.display !== 'none', points: m.firstChild.getAttribute('points') })));
      const points = [0, 2, 4].map(i => `${first.screen[i] + 0.5},${first.screen[i + 1] + 0.5}`).join(' ');
      check(marks.length === 2 && marks.every(m => m.shown && m.points === points),
        `the pages' marks: ${JSON.stringify(marks)}`);
      const listed = await page.$$eval('#insp-program .insp-line.insp-face', rows =>
        rows.map(r => r.dataset.face));
      check(listed.length > 0 && listed.every(f => f === String(drawn[0])),
        `lines marked in the list: ${listed.join(', ')}`);
      await page.keyboard.press('Shift+ArrowLeft');
      check(await replayed() === first.firstSpan, `back: at ${await replayed()}`);

      // Pointing at the last face's middle and at a band, part of the way and at the end.
      // [what to do first, page, x, y, the words]
      const table = [
        [() => page.keyboard.press('Home'), s.page, cx, cy,
          'Not stored yet by the spans replayed: the page as the pass found it.'],
        [() => page.keyboard.press('Shift+ArrowRight'), s.page, cx, cy,
          `Background band ${Math.floor(cy / 4) + 1}, stored by the spans replayed.`],
        [() => page.keyboard.press('End'), s.page, cx, cy,
          `Stored last by face ${last} by the spans replayed.`],
        [async () => {}, s.page, 3, 190, 'Background band 48, stored by the spans replayed.'],
        [async () => {}, 1 - s.page, cx, cy, /^Drawn by an earlier pass: the inspector holds only the last/],
      ];
      for (const [action, i, x, y, want] of table) {
        await page.focus('#inspector');
        await action();
        const got = await pointAt(i, x, y);
        check(typeof want === 'string' ? got === want : want.test(got), `page ${i} at ${x},${y}: '${got}'`);
      }

      // After the end: said so, and nothing of the last figures.
      await page.evaluate(() => window.demo.resume());
      await page.focus('#stage');
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.demo.state() === 'ended');
      await page.evaluate(() => window.inspector.refresh());
      check(/^The demo has ended/.test(await page.textContent('#insp-solid-note')) &&
        await page.isHidden('#insp-solid .insp-solid-body'), 'after the end');
    }],
  };
}
