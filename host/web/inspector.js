// The inspector panel beside the demo's canvas: both pages of video memory, their planes, the
// palette, the registers, the last pass and its place in the frame's time, read from the
// software PC through the inspector_* functions of the .wasm (host/web/inspector_api.cpp).
// Closed, it reads nothing and the machine records nothing.
//
// Links: #inspect opens it at start; #inspect&pause=K starts paused at displayed frame K (the
// page reads them, options.js). The page loads this module when the panel is first opened.
import { demo } from './machine.js';

const side = document.getElementById('side');
const width = 320;
const height = 200;
const planeWidth = width / 4;
const pageOffsets = [0x0000, 0x4000];
const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, '0');

// ---- Small DOM helpers.
function el(tag, props, ...children) {
  const node = document.createElement(tag);
  Object.assign(node, props || {});
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(child);
  }
  return node;
}
function button(label, title, onClick) {
  const b = el('button', { type: 'button', textContent: label, title });
  b.addEventListener('click', onClick);
  return b;
}
function section(title, about, ...body) {
  return el('section', { className: 'insp-section' },
    el('h2', { textContent: title }), el('p', { className: 'insp-about', innerHTML: about }),
    ...body);
}
function pictureCanvas(w, h, label) {
  const c = el('canvas', { width: w, height: h });
  c.setAttribute('aria-label', label);
  return c;
}
// Sets a node's text only when it changed, so a refresh does not relayout the panel.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// ---- The panel; the page's Inspector button opens and closes it.
const toggle = document.getElementById('inspect-toggle');

const pauseButton = button('Pause', 'Pause or resume the machine (P)', () => togglePause());
const stepButton = button('Step pass', 'Run to the next displayed frame, then pause (S)',
  () => stepPass());
const rates = [[1, '1'], [1 / 2, '1/2'], [1 / 10, '1/10']];
const rateButtons = rates.map(([rate, label], i) => {
  const b = button(label, `Run at ${label} of real time (${'120'[i]})`, () => setRate(rate));
  b.className = 'insp-rate';
  return b;
});
const firstSpanButton = button('|<', 'The memory at the start of the last pass (Home)',
  () => showSpans(0));
const prevSpanButton = button('<', 'One span back (Left)', () => showSpans(spanShown() - 1));
const nextSpanButton = button('>', 'One span on (Right)', () => showSpans(spanShown() + 1));
const lastSpanButton = button('>|', 'The memory as the last pass left it (End)',
  () => showSpans(Infinity));
const spanSlider = el('input', { type: 'range', min: 0, max: 0, value: 0, id: 'insp-span' });
spanSlider.setAttribute('aria-label', 'Spans of the last pass replayed');
spanSlider.addEventListener('input', () => showSpans(Number(spanSlider.value)));
const status = el('p', { id: 'insp-status' });
const spanText = el('p', { id: 'insp-span-text' });
const pointer = el('p', { id: 'insp-pointer', textContent: 'Point at a picture.' });

const pageCanvases = [0, 1].map(i =>
  pictureCanvas(width, height, `Page ${hex(pageOffsets[i], 4)} of video memory`));
const pageCaptions = [0, 1].map(() => el('figcaption'));
pageCanvases.forEach((c, i) => { c.id = 'insp-page-' + i; });
// The span last replayed, marked over the page picture (the canvas keeps the memory's pixels).
const spanMarks = [0, 1].map(() => el('div', { className: 'insp-mark', hidden: true }));

const planeCanvases = [0, 1, 2, 3].map(k => {
  const c = pictureCanvas(planeWidth, height, `Plane ${k}`);
  c.id = 'insp-plane-' + k;
  return c;
});
const planePage = el('select', { id: 'insp-plane-page' },
  el('option', { value: 0, textContent: 'page 0000' }),
  el('option', { value: 1, textContent: 'page 4000' }));
const planeZoom = el('select', { id: 'insp-plane-zoom' },
  ...[1, 2, 3, 4].map(z => el('option', { value: z, textContent: `${z}x` })));
planeZoom.value = '2';
const palette = pictureCanvas(16, 16, 'The 256 palette entries');
palette.id = 'insp-palette';
const paletteInfo = el('p', { id: 'insp-palette-info', textContent: 'Point at an entry.' });
const registerBody = el('tbody');
const passBody = el('tbody');
const passNote = el('p', { className: 'insp-note' });
const timeBar = pictureCanvas(900, 44, 'One frame period');
timeBar.id = 'insp-time';
const timeText = el('p', { id: 'insp-time-text' });

const panel = el('div', { id: 'inspector', tabIndex: 0 },
  el('div', { className: 'insp-head' },
    el('div', { className: 'insp-buttons' }, pauseButton, stepButton,
      el('span', { className: 'insp-label', textContent: 'speed' }), ...rateButtons),
    el('div', { className: 'insp-buttons' },
      el('span', { className: 'insp-label', textContent: 'last pass, span by span' }),
      firstSpanButton, prevSpanButton, spanSlider, nextSpanButton, lastSpanButton),
    status, spanText, pointer,
    el('p', { className: 'insp-keys', textContent:
      'Keys while the panel has the focus: P pause or resume, S step a pass, Left and ' +
      'Right a span back or on, Home and End the pass\'s start and end, 1, 2 and 0 full, ' +
      'half and a tenth of the speed. A key anywhere else goes to the PC and ends the demo.' })),
  section('Video memory',
    'Both pages of the 256 KiB video memory, as the display would show them. The display ' +
    'shows one page (the start address latched at the last retrace) while the next picture ' +
    'is drawn into the other; they swap on the retrace, so no half-drawn picture is ever seen.',
    el('div', { className: 'insp-pages' },
      ...[0, 1].map(i => el('figure', {},
        el('div', { className: 'insp-frame' }, pageCanvases[i], spanMarks[i]),
        pageCaptions[i])))),
  section('Planes',
    'In this unchained mode pixel <i>x</i> of a row lives in plane <i>x</i> mod 4 at byte ' +
    '<i>x</i>/4: each plane holds every fourth column, so a row of 320 pixels is 80 bytes in ' +
    'each of the four planes, and one store with all four planes enabled sets four pixels.',
    el('p', { className: 'insp-buttons' }, 'Planes of ', planePage, ' zoom ', planeZoom),
    el('div', { className: 'insp-planes' },
      ...planeCanvases.map((c, k) => el('figure', {}, c,
        el('figcaption', { textContent: `plane ${k}: x = 4c + ${k}` }))))),
  section('Palette',
    'The DAC\'s 256 entries, row <i>r</i> holding entries 16<i>r</i> to 16<i>r</i> + 15. ' +
    'Every byte of video memory is an index into this table of 6-bit red, green and blue ' +
    'levels.',
    el('div', { className: 'insp-palette' }, palette, paletteInfo)),
  section('Registers',
    'The adapter\'s registers that make this mode, read from the machine. Chain-4 off and ' +
    'byte addressing give the planar layout above; the start address picks the page shown.',
    el('table', { className: 'insp-table', id: 'insp-registers' },
      el('thead', {}, el('tr', {}, el('th', { textContent: 'register' }),
        el('th', { textContent: 'port' }), el('th', { textContent: 'value' }),
        el('th', { textContent: 'meaning' }))),
      registerBody)),
  section('Last pass',
    'A pass is what the machine did between two displayed frames: the hidden page drawn and ' +
    'the start address written for the next flip. A <i>span</i> is one setting of the Map ' +
    'Mask and the stores that follow it until the next one; a run of one colour along a row ' +
    'takes up to three (its partly covered bytes at each end, the whole ones between).',
    passNote,
    el('table', { className: 'insp-table', id: 'insp-pass' }, passBody)),
  section('Time',
    'One frame period: 449 lines of 800 dot clocks, 14.27 ms. During the retrace (lines ' +
    '412 and 413) the display latches the start address. The bar marks when the last pass ' +
    'drew by the machine\'s clock: the raster time.',
    timeBar, timeText));
side.append(panel);

// ---- State.
let open = false;
let module = demo.module;
let dirty = false;
let pass = null;       // the last pass, as inspector_pass() describes it
let replay = null;     // spans replayed onto the pass's start copy, or null for live memory
let span = null;       // the last span replayed, as inspector_replay() describes it
let colours = null;    // 256 RGBA pixels
const pageImages = pageCanvases.map(c => c.getContext('2d').createImageData(width, height));
const planeImages = planeCanvases.map(c =>
  c.getContext('2d').createImageData(planeWidth, height));

function text(pointer) {
  const bytes = module.HEAPU8;
  let end = pointer;
  while (bytes[end] !== 0) ++end;
  return new TextDecoder().decode(bytes.subarray(pointer, end));
}
const json = pointer => JSON.parse(text(pointer));

function setOpen(value) {
  if (!module || value === open) return;
  open = value;
  side.hidden = !open;
  toggle.setAttribute('aria-pressed', String(open));
  toggle.classList.toggle('insp-on', open);
  if (open) {
    module._inspector_open();
    replay = null;
    dirty = true;
    if (!looping) {
      looping = true;
      requestAnimationFrame(frameLoop);
    }
  } else {
    module._inspector_close();
  }
  window.dispatchEvent(new Event('resize'));  // the canvas's stage changed size
}

// ---- Controls.
const paused = () => demo.state() === 'paused';
function togglePause() {
  if (paused()) {
    replay = null;
    demo.resume();
  } else {
    demo.pause();
  }
  dirty = true;
}
async function stepPass() {
  replay = null;
  await demo.step();
  dirty = true;
}
function setRate(rate) {
  demo.setRate(rate);
  dirty = true;
}
function spanShown() {
  return replay === null ? (pass ? pass.spans : 0) : replay;
}
function showSpans(count) {
  if (!paused() || !pass || !pass.complete || !pass.replayable) return;
  const n = Math.max(0, Math.min(pass.spans, count));
  span = json(module._inspector_replay(n));
  replay = span.replayed;  // the replay's memory, also after the last span
  dirty = true;
}

panel.addEventListener('keydown', event => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const actions = {
    KeyP: togglePause, KeyS: stepPass,
    ArrowLeft: () => showSpans(spanShown() - 1), ArrowRight: () => showSpans(spanShown() + 1),
    Home: () => showSpans(0), End: () => showSpans(Infinity),
    Digit1: () => setRate(1), Digit2: () => setRate(1 / 2), Digit0: () => setRate(1 / 10),
  };
  const action = actions[event.code];
  if (action) {
    event.preventDefault();
    if (!event.repeat || event.code.startsWith('Arrow')) action();
  }
});

// ---- Pictures.
function paint(image, canvas, pointer, count) {
  const indices = module.HEAPU8.subarray(pointer, pointer + count);
  const out = new Uint32Array(image.data.buffer);
  for (let i = 0; i < count; ++i) out[i] = colours[indices[i]];
  canvas.getContext('2d').putImageData(image, 0, 0);
}

// The rectangle of page pixels a span's byte positions cover.
function spanBox(s, page) {
  const rel = s.first - pageOffsets[page];
  const last = rel + s.positions - 1;
  const y0 = Math.floor(rel / planeWidth);
  const y1 = Math.floor(last / planeWidth);
  if (y0 === y1) {
    return [4 * (rel % planeWidth), y0, 4 * (last % planeWidth) + 4 - 4 * (rel % planeWidth), 1];
  }
  return [0, y0, width, y1 - y0 + 1];
}

function drawPictures() {
  const base = module._inspector_colours() >> 2;
  colours = module.HEAPU32.slice(base, base + 256);
  const shown = module._inspector_shown_page();
  const replayPage = replay !== null ? pass.page : -1;
  for (let i = 0; i < 2; ++i) {
    const fromReplay = i === replayPage ? 1 : 0;
    paint(pageImages[i], pageCanvases[i], module._inspector_page(i, fromReplay), width * height);
    let caption = `page ${hex(pageOffsets[i], 4)}: ` + (i === shown ? 'shown' : 'being drawn');
    if (fromReplay) caption += ` (replay: after span ${replay} of ${pass.spans})`;
    setText(pageCaptions[i], caption);
    pageCanvases[i].closest('figure').classList.toggle('insp-shown', i === shown);
    const marked = fromReplay && span && span.replayed > 0 && span.page === i;
    spanMarks[i].hidden = !marked;
    if (marked) {
      const [x, y, w, h] = spanBox(span, i);
      Object.assign(spanMarks[i].style, { left: `${100 * x / width}%`,
        top: `${100 * y / height}%`, width: `${100 * w / width}%`, height: `${100 * h / height}%` });
    }
  }
  const page = Number(planePage.value);
  const zoom = Number(planeZoom.value);
  const fromReplay = page === replayPage ? 1 : 0;
  planeCanvases.forEach((c, k) => {
    paint(planeImages[k], c, module._inspector_plane(page, k, fromReplay), planeWidth * height);
    c.style.width = planeWidth * zoom + 'px';
    c.style.height = height * zoom * 1.2 + 'px';
  });
  const p = palette.getContext('2d');
  const cells = p.createImageData(16, 16);
  new Uint32Array(cells.data.buffer).set(colours);
  p.putImageData(cells, 0, 0);
}

// ---- Tables.
function fillTable(body, rows) {
  while (body.rows.length > rows.length) body.deleteRow(-1);
  rows.forEach((cells, r) => {
    const row = body.rows[r] || body.insertRow();
    while (row.cells.length > cells.length) row.deleteCell(-1);
    cells.forEach((value, c) => {
      const cell = row.cells[c] || row.insertCell();
      setText(cell, String(value));
    });
  });
}

function drawRegisters() {
  fillTable(registerBody, json(module._inspector_registers()).map(r =>
    [r.name, r.where, r.name.startsWith('Start Address') ? hex(r.value, 4) : hex(r.value, 2),
      r.meaning]));
}

function drawPass() {
  pass = json(module._inspector_pass());
  if (!pass.complete) {
    setText(passNote, 'No pass recorded yet: the recording starts at the next displayed frame.');
    fillTable(passBody, []);
    return;
  }
  setText(passNote, `Drawn while frame ${pass.beginFrame} was shown; shown from frame ` +
    `${pass.endFrame}, on page ${pass.page >= 0 ? hex(pageOffsets[pass.page], 4) : 'none'}.` +
    (pass.replayable ? '' : ' It cannot be replayed: it set a mode or stored in another ' +
      'mode than the planar one.'));
  const rows = pass.portWrites.map(w => [`port writes: ${w.name}`, w.count]);
  rows.push(['port reads (Input Status 1 polls and others)', pass.portReads],
    ['byte stores', pass.byteStores], ['word stores', pass.wordStores],
    ['block fills', pass.blockFills], ['bytes written (window addresses)', pass.bytesWritten],
    ['plane bytes written (times the planes enabled)', pass.planeBytesWritten],
    ['spans', pass.spans], ['operations recorded', pass.events]);
  fillTable(passBody, rows);
}

function drawTime() {
  const t = pass.timing;
  const frameDots = t.dotsPerLine * t.linesPerFrame;
  // Drawn at the bar's own size in device pixels, so that its labels stay sharp.
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(timeBar.clientWidth * ratio));
  const h = Math.max(1, Math.round(timeBar.clientHeight * ratio));
  if (timeBar.width !== w || timeBar.height !== h) {
    timeBar.width = w;
    timeBar.height = h;
  }
  const c = timeBar.getContext('2d');
  const x = dots => dots / frameDots * w;
  c.fillStyle = '#111';
  c.fillRect(0, 0, w, h);
  c.fillStyle = '#345';
  const retraceX = x(t.retraceStartLine * t.dotsPerLine);
  c.fillRect(retraceX, 0, Math.max(2, x(t.retraceLines * t.dotsPerLine)), h);
  c.fillStyle = '#777';
  c.font = `${Math.round(11 * ratio)}px sans-serif`;
  for (let line = 0; line < t.linesPerFrame; line += 50) {
    c.fillRect(x(line * t.dotsPerLine), h - 6, 1, 6);
    c.fillText(String(line), x(line * t.dotsPerLine) + 2, h - 2);
  }
  c.fillStyle = '#9bd';
  c.textAlign = 'right';
  c.fillText('retrace', retraceX - 3, 12 * ratio);
  c.textAlign = 'left';
  if (!pass.complete || !pass.drew) {
    setText(timeText, pass.complete ? 'The last pass drew nothing.' : '');
    return;
  }
  const begin = pass.drawBegin % frameDots;
  const length = pass.drawEnd - pass.drawBegin;
  c.fillStyle = '#f80';
  const bar = (from, dots) => c.fillRect(x(from), h * 0.3, Math.max(2, x(dots)), h * 0.4);
  bar(begin, Math.min(length, frameDots - begin));
  if (begin + length > frameDots) bar(0, begin + length - frameDots);
  const us = dots => (dots / t.dotClockHz * 1e6).toFixed(1);
  const line = Math.floor(begin / t.dotsPerLine);
  let words = `The last pass drew from line ${line}, dot ${begin % t.dotsPerLine}, for ` +
    `${length} dot clocks (${us(length)} µs, ${(100 * length / frameDots).toFixed(2)} % of ` +
    `the frame), ${us(pass.drawBegin - pass.beginTime)} µs after the retrace began.`;
  if (length === 0) {
    words += ' It ran on the fast clock of a step or a jump to a frame, on which drawing ' +
      'takes no time: run it at full or slow speed to see its raster time.';
  }
  setText(timeText, words);
}

function drawStatus() {
  const state = demo.state();
  const rate = demo.rate();
  const rateText = rate === 1 ? 'full speed' : `1/${Math.round(1 / rate)} speed`;
  setText(pauseButton, state === 'paused' ? 'Resume' : 'Pause');
  rateButtons.forEach((b, i) => b.classList.toggle('insp-on', rates[i][0] === rate));
  setText(status, `Frame ${demo.flips()} shown. ` +
    (state === 'paused' ? `Paused (${rateText} on resume).` :
      state === 'ended' ? 'The demo has ended.' : `Running at ${rateText}.`));
  const canReplay = state === 'paused' && pass && pass.complete && pass.replayable;
  for (const b of [firstSpanButton, prevSpanButton, nextSpanButton, lastSpanButton]) {
    b.disabled = !canReplay;
  }
  spanSlider.disabled = !canReplay;
  spanSlider.max = pass ? pass.spans : 0;
  spanSlider.value = spanShown();
  if (!canReplay) {
    setText(spanText, state === 'paused' ? 'No whole pass recorded yet (recording begins at ' +
      'the first frame after the panel opened): step a pass.' :
      'Pause to step through the last pass span by span.');
  } else if (replay === null) {
    setText(spanText, `All ${pass.spans} spans of the last pass: the page as it was shown.`);
  } else if (replay === 0) {
    setText(spanText, `Span 0 of ${pass.spans}: the memory as it stood when the pass began.`);
  } else {
    const planes = [0, 1, 2, 3].filter(k => (span.mapMask >> k) & 1).join(', ');
    setText(spanText, `Span ${replay} of ${pass.spans}: Map Mask ${hex(span.mapMask, 2)} ` +
      `(planes ${planes}), ${span.positions} byte position${span.positions === 1 ? '' : 's'} ` +
      `from ${hex(span.first, 4)}, ` +
      `colour ${span.value}.`);
  }
}

function refresh() {
  drawPass();
  if (replay !== null && (!pass.complete || !paused())) replay = null;
  drawPictures();
  drawRegisters();
  drawTime();
  drawStatus();
}

// Redraws when something changed, at most once a display frame, and while the demo runs at
// most every runningRedrawMs (the pages change 70 times a second; the eye follows far fewer
// redraws of a panel this size). Closed, no callback is left.
const runningRedrawMs = 100;
let looping = false;
let lastRedraw = -Infinity;
function frameLoop(now) {
  if (!open) {
    looping = false;
    return;
  }
  const running = demo.state() === 'running' || demo.state() === 'fast';
  if (dirty && (!running || now - lastRedraw >= runningRedrawMs)) {
    dirty = false;
    lastRedraw = now;
    refresh();
  }
  requestAnimationFrame(frameLoop);
}

// ---- Pointing: x, y, colour index, plane, byte offset and page of a pixel.
function describe(page, x, y, fromReplay) {
  const place = module._inspector_place(page, x, y) >>> 0;
  const position = place >>> 2;
  const plane = place & 3;
  const indices = module.HEAPU8;
  const pointerBytes = module._inspector_page(page, fromReplay);
  const index = indices[pointerBytes + y * width + x];
  const dac = module._inspector_dac() + 3 * index;
  setText(pointer, `x ${x}, y ${y}: colour ${index} (red ${indices[dac]}, green ` +
    `${indices[dac + 1]}, blue ${indices[dac + 2]}), plane ${plane}, byte ` +
    `${hex(position, 4)} (offset ${hex(position - pageOffsets[page], 4)} in the page), page ` +
    `${hex(pageOffsets[page], 4)}`);
}
function cellAt(canvas, event, columns, rows) {
  const box = canvas.getBoundingClientRect();
  const cx = Math.floor((event.clientX - box.left) / box.width * columns);
  const cy = Math.floor((event.clientY - box.top) / box.height * rows);
  return [Math.min(columns - 1, Math.max(0, cx)), Math.min(rows - 1, Math.max(0, cy))];
}
function pointAt(canvas, page, event) {
  if (!open || !module) return;
  const [x, y] = cellAt(canvas, event, width, height);
  describe(page(), x, y, replay !== null && page() === pass.page ? 1 : 0);
}
demo.canvas.addEventListener('mousemove', event =>
  pointAt(demo.canvas, () => module._inspector_shown_page(), event));
pageCanvases.forEach((c, i) => c.addEventListener('mousemove', e => pointAt(c, () => i, e)));
planeCanvases.forEach((c, k) => c.addEventListener('mousemove', event => {
  if (!module) return;
  const [col, y] = cellAt(c, event, planeWidth, height);
  const page = Number(planePage.value);
  describe(page, 4 * col + k, y, replay !== null && page === pass.page ? 1 : 0);
}));
palette.addEventListener('mousemove', event => {
  if (!module) return;
  const [col, row] = cellAt(palette, event, 16, 16);
  const index = 16 * row + col;
  const dac = module._inspector_dac() + 3 * index;
  const levels = module.HEAPU8.subarray(dac, dac + 3);
  const rgb = colours[index];
  setText(paletteInfo, `entry ${index} (${hex(index, 2)}): red ${levels[0]}, green ` +
    `${levels[1]}, blue ${levels[2]} of 63; shown as #${hex(rgb & 0xFF, 2)}` +
    `${hex((rgb >>> 8) & 0xFF, 2)}${hex((rgb >>> 16) & 0xFF, 2)}`);
});
planePage.addEventListener('change', () => { dirty = true; });
planeZoom.addEventListener('change', () => { dirty = true; });

for (const type of ['frame', 'pause', 'start', 'end']) {
  demo.addEventListener(type, () => { dirty = true; });
}

// ---- What the panel offers to the page, tests and other scripts.
let resolveReady;
export const inspector = {
  // Resolves once the panel is wired to the machine (and, for #pause=K, paused there).
  ready: new Promise(resolve => { resolveReady = resolve; }),
  isOpen: () => open,
  setOpen,
  refresh() { if (open) refresh(); },
  pass: () => pass,
  replayed: () => (replay === null ? (pass ? pass.spans : 0) : replay),
  showSpans,
  pageCanvas: i => pageCanvases[i],
  planeCanvas: k => planeCanvases[k],
  palette: () => palette,
  registers: () => json(module._inspector_registers()),
  panel,  // the element that takes the focus when the panel opens
};
window.inspector = inspector;

// The page opens the panel for #inspect as the first run starts, and runs to the frame of
// #pause=K; `ready` waits for both.
demo.addEventListener('start', () => {
  module = demo.module;
}, { once: true });
demo.started.then(() => {
  dirty = true;
  resolveReady();
});
