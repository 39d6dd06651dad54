// The inspector panel beside the demo's canvas: the last pass's time on this browser's clock
// and on a real PC, the pass as a program, both pages of video memory, their planes, the
// registers and the palette, read from the software PC through the inspector_* functions of
// the .wasm (host/web/inspector_api.cpp, listed in bridge.js). Every sentence about the machine
// comes from there. Closed, it reads nothing and the machine records nothing; open, it redraws
// only when something changed (while the demo runs, at most ten times a second).
//
// Links: #inspect opens it at start; #inspect&pause=K starts paused at displayed frame K (the
// page reads them, options.js). The page loads this module when the panel is first opened, and
// the panel is built at its first opening (the machine's runtime is up by then).
import { demo } from './machine.js';

const side = document.getElementById('side');
const toggle = document.getElementById('inspect-toggle');
let panel = null;  // built at the first opening

function createPanel(wasm) {
  const call = (name, ...args) => wasm[`_${name}`](...args);
  function text(pointer) {
    const bytes = wasm.HEAPU8;
    let end = pointer;
    while (bytes[end] !== 0) ++end;
    return new TextDecoder().decode(bytes.subarray(pointer, end));
  }
  const json = (name, ...args) => JSON.parse(text(call(name, ...args)));

  const layout = json('inspector_layout');
  const { width, height, rowBytes, pageOffsets } = layout;
  const planeCount = layout.planes;
  const frameDots = layout.dotsPerLine * layout.linesPerFrame;
  const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, '0');
  const hexH = (v, digits) => {
    const t = hex(v, digits);
    return (/^[A-F]/.test(t) ? '0' + t : t) + 'h';
  };
  const far = offset => `${hex(layout.segment, 4)}:${hex(offset, 4)}`;
  const pageName = i => `page ${hex(pageOffsets[i], 4)}h`;

  // ---- Small DOM helpers.
  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
      if (key === 'attrs') {
        for (const [name, v] of Object.entries(value)) node.setAttribute(name, v);
      } else {
        node[key] = value;
      }
    }
    for (const child of children) {
      if (child !== null && child !== undefined) node.append(child);
    }
    return node;
  }
  function button(label, name, onClick, keyHint) {
    const b = el('button', { type: 'button', textContent: label,
      attrs: { 'aria-label': name, title: keyHint ? `${name} (${keyHint})` : name } });
    b.addEventListener('click', onClick);
    return b;
  }
  function section(title, about, ...body) {
    const heading = el('h2', { textContent: title });
    return el('section', { className: 'insp-section' }, heading,
      about ? el('p', { className: 'insp-about', innerHTML: about }) : null, ...body);
  }
  function why(question, answer) {
    return el('p', { className: 'insp-why' }, el('b', { textContent: question }), ' ' + answer);
  }
  function pictureCanvas(w, h, label) {
    return el('canvas', { width: w, height: h, attrs: { role: 'img', 'aria-label': label } });
  }
  function labelled(labelText, control) {
    return el('label', { className: 'insp-field' }, labelText + ' ', control);
  }
  // Sets a node's text only when it changed, so a refresh does not relayout the panel.
  function setText(node, value) {
    if (node.textContent !== value) node.textContent = value;
  }

  // ---- The pinned controls: two rows at most.
  const pauseButton = button('Pause', 'Pause or resume the machine', () => togglePause(), 'P');
  const stepButton = button('Step pass', 'Run one pass to the next displayed frame, then pause',
    () => stepPass(), 'S');
  const rates = [[1, '1', 'full speed', '1'], [1 / 2, '1/2', 'half speed', '2'],
    [1 / 10, '1/10', 'a tenth of the speed', '0']];
  const rateButtons = rates.map(([rate, label, words, key]) => {
    const b = button(label, `Run at ${words}`, () => setRate(rate), key);
    b.className = 'insp-rate';
    return b;
  });
  const firstSpanButton = button('|<', 'Replay: the memory at the start of the last pass',
    () => showSpans(0), 'Home');
  const prevSpanButton = button('<', 'Replay: one span back', () => showSpans(spanShown() - 1),
    'Left');
  const nextSpanButton = button('>', 'Replay: one span on', () => showSpans(spanShown() + 1),
    'Right');
  const lastSpanButton = button('>|', 'Replay: the memory as the last pass left it',
    () => showSpans(Infinity), 'End');
  const spanSlider = el('input', { type: 'range', min: 0, max: 0, value: 0, id: 'insp-span',
    attrs: { 'aria-label': 'Spans of the last pass replayed' } });
  spanSlider.addEventListener('input', () => showSpans(Number(spanSlider.value)));
  const spanCount = el('span', { className: 'insp-count', attrs: { 'aria-hidden': 'true' } });

  // ---- Status lines, announced.
  const status = el('p', { id: 'insp-status', attrs: { 'aria-live': 'polite' } });
  const spanText = el('p', { id: 'insp-span-text', attrs: { 'aria-live': 'polite' } });
  const pointer = el('p', { id: 'insp-pointer', textContent: 'Point at a picture to name a pixel.',
    attrs: { 'aria-live': 'polite' } });

  // ---- Time.
  const hostBar = pictureCanvas(900, 40, 'The last pass in the frame, on this browser\'s clock');
  hostBar.id = 'insp-time';
  const hostText = el('p', { id: 'insp-time-text' });
  const dosBar = pictureCanvas(900, 40, 'The same pass in the frame, on a PC at DOSBox\'s default speed');
  dosBar.id = 'insp-dos-time';
  const dosText = el('p', { id: 'insp-dos-text' });

  // ---- The pass as a program: a list that draws only the lines in view.
  const programBox = el('div', { id: 'insp-program', tabIndex: 0,
    attrs: { role: 'list', 'aria-label': 'The last pass as a program, grouped by span' } });
  const programInner = el('div', { className: 'insp-program-inner' });
  programBox.append(programInner);
  const programNote = el('p', { className: 'insp-note' });
  const lineHeight = 18;  // px, as the style sheet sets it

  // ---- Video memory and planes.
  const pageCanvases = [0, 1].map(i =>
    pictureCanvas(width, height, `${pageName(i)} of video memory`));
  pageCanvases.forEach((c, i) => { c.id = 'insp-page-' + i; c.tabIndex = 0; });
  const pageCaptions = [0, 1].map(() => el('figcaption'));
  const spanMarks = [0, 1].map(() => el('div', { className: 'insp-mark', hidden: true }));
  const pixelMarks = [0, 1].map(() => el('div', { className: 'insp-pixel', hidden: true }));
  const planeCanvases = [0, 1, 2, 3].map(k => {
    const c = pictureCanvas(rowBytes, height, `Plane ${k}`);
    c.id = 'insp-plane-' + k;
    return c;
  });
  const planeMarks = [0, 1, 2, 3].map(() => el('div', { className: 'insp-pixel', hidden: true }));
  const planeCaptions = [0, 1, 2, 3].map(() => el('figcaption'));
  const planePage = el('select', { id: 'insp-plane-page' },
    el('option', { value: 'follow', textContent: 'the page the pass drew' }),
    ...[0, 1].map(i => el('option', { value: String(i), textContent: pageName(i) })));
  // Zoom by how many planes share a row: they always fit the panel's width.
  const planeZoom = el('select', { id: 'insp-plane-zoom' },
    ...[['4', '1x: four to a row'], ['2', '2x: two to a row'], ['1', '4x: one to a row']]
      .map(([across, words]) => el('option', { value: across, textContent: words })));
  planeZoom.value = '4';
  const planesBox = el('div', { className: 'insp-planes' },
    ...planeCanvases.map((c, k) => el('figure', {},
      el('div', { className: 'insp-frame' }, c, planeMarks[k]), planeCaptions[k])));

  const palette = pictureCanvas(16, 16, 'The 256 palette entries');
  palette.id = 'insp-palette';
  palette.tabIndex = 0;
  const paletteInfo = el('p', { id: 'insp-palette-info', textContent: 'Point at an entry.' });
  const registerBody = el('tbody');
  const countsBody = el('tbody');
  const textScreen = el('pre', { id: 'insp-text', hidden: true,
    attrs: { 'aria-label': 'The text screen' } });
  const modeNote = el('p', { id: 'insp-mode', className: 'insp-note', hidden: true,
    attrs: { 'aria-live': 'polite' } });

  const head = el('div', { className: 'insp-head' },
    el('div', { className: 'insp-buttons', attrs: { role: 'group', 'aria-label': 'Machine' } },
      pauseButton, stepButton,
      el('span', { className: 'insp-label', textContent: 'speed', attrs: { 'aria-hidden': 'true' } }),
      ...rateButtons),
    el('div', { className: 'insp-buttons', attrs: { role: 'group', 'aria-label': 'Replay of the last pass' } },
      el('span', { className: 'insp-label', textContent: 'span', attrs: { 'aria-hidden': 'true' } }),
      firstSpanButton, prevSpanButton, spanSlider, nextSpanButton, lastSpanButton, spanCount));

  const panel = el('div', { id: 'inspector', tabIndex: -1,
    attrs: { role: 'region', 'aria-label': 'Inspector' } },
    head,
    el('div', { className: 'insp-lines' }, status, modeNote, spanText, pointer),
    textScreen,
    section('Video memory',
      'Both pages of the 256 KiB video memory, as the display would show them: one is shown ' +
      '(the start address latched at the last retrace) while the next picture is drawn into ' +
      'the other.',
      el('div', { className: 'insp-pages' },
        ...[0, 1].map(i => el('figure', {},
          el('div', { className: 'insp-frame' }, pageCanvases[i], spanMarks[i], pixelMarks[i]),
          pageCaptions[i]))),
      why('Why 4000h apart?', 'A page needs 16,000 byte positions (200 rows of 80); 4000h ' +
        '(16,384) is the next round number, so the start address\'s high byte alone, 00h or ' +
        '40h, picks the page.')),
    section('Time',
      'A frame is 449 lines of 800 dot clocks, 14.27 ms; in the retrace (lines 412 and 413) the ' +
      'display latches the start address. The orange bar is when the last pass drew.',
      el('figure', { className: 'insp-time' }, hostBar, el('figcaption', {}, hostText)),
      el('figure', { className: 'insp-time' }, dosBar, el('figcaption', {}, dosText)),
      why('Why draw to the hidden page?', 'The display shows one page while the pass draws ' +
        'the other, and the two swap at the retrace: no half-drawn picture is ever seen, and ' +
        'a pass may take up to a whole frame (one that took longer would show its page a ' +
        'frame late).')),
    section('The last pass as a program',
      'What the machine did between two displayed frames, in order, as a DOS programmer writes ' +
      'it: port writes (<code>out</code>), stores into the window at segment A000h ' +
      '(<code>mov</code>) and block fills. Each span is one Map Mask setting and the stores ' +
      'after it; choosing a line replays the pass up to the end of its span.',
      programNote, programBox),
    section('Registers',
      'The adapter\'s registers that make this mode, read from the machine now.',
      el('table', { className: 'insp-table', id: 'insp-registers' },
        el('thead', {}, el('tr', {}, ...['register', 'port', 'value', 'bits', 'meaning'].map(t =>
          el('th', { textContent: t, attrs: { scope: 'col' } })))),
        registerBody)),
    section('Planes',
      'In this unchained mode pixel <i>x</i> of a row lives in plane <i>x</i> mod 4 at byte ' +
      '<i>x</i>/4 of the row: each plane holds every fourth column.',
      el('div', { className: 'insp-buttons' }, labelled('Planes of', planePage),
        labelled('zoom', planeZoom)),
      planesBox,
      why('Why 80 bytes a row?', '320 pixels, four to a byte position (one in each plane): ' +
        'one store with all four planes enabled sets four pixels at once.')),
    section('Palette',
      'The DAC\'s 256 entries, row <i>r</i> holding entries 16<i>r</i> to 16<i>r</i> + 15: ' +
      'every byte of video memory is an index into this table of 6-bit red, green and blue ' +
      'levels.',
      el('div', { className: 'insp-palette' }, palette, paletteInfo)),
    section('Counts',
      'The last pass\'s operations, counted.',
      el('table', { className: 'insp-table', id: 'insp-pass' }, countsBody)));
  side.append(panel);

  // ---- State.
  let open = false;
  let pass = null;      // the last pass, as inspector_pass() describes it
  let replay = null;    // spans replayed onto the pass's start copy, or null for live memory
  let span = null;      // the last span replayed (inspector_replay()'s description)
  let colours = null;   // 256 RGBA pixels
  let graphics = true;
  let pointed = null;   // { page, x, y } of the pixel named last
  let shownLines = -1;  // the group marked in the program list
  const pageImages = pageCanvases.map(c => c.getContext('2d').createImageData(width, height));
  const planeImages = planeCanvases.map(c =>
    c.getContext('2d').createImageData(rowBytes, height));

  function setOpen(value) {
    if (value === open) return;
    open = value;
    side.hidden = !open;
    // The page's layout with the panel (beside the picture, or below it on a narrow screen).
    side.parentElement.classList.toggle('insp-open', open);
    toggle.setAttribute('aria-pressed', String(open));
    toggle.classList.toggle('insp-on', open);
    if (open) {
      call('inspector_open');
      replay = null;
      call('inspector_end_replay');
      redraw();
    } else {
      call('inspector_close');
    }
    window.dispatchEvent(new Event('resize'));  // the canvas's stage changed size
  }

  // ---- Controls.
  const paused = () => demo.state() === 'paused';
  function togglePause() {
    if (demo.state() === 'ended') return;
    if (paused()) {
      endReplay();
      demo.resume();
    } else {
      demo.pause();
    }
    redraw();
  }
  async function stepPass() {
    if (demo.state() === 'ended') return;
    endReplay();
    await demo.step();
    redraw();
  }
  function setRate(rate) {
    if (demo.state() === 'ended') return;
    demo.setRate(rate);
    redraw();
  }
  function endReplay() {
    replay = null;
    span = null;
    call('inspector_end_replay');
  }
  function spanShown() {
    return replay === null ? (pass ? pass.spans : 0) : replay;
  }
  function showSpans(count) {
    if (!paused() || !pass || !pass.complete || !pass.replayable) return;
    const n = Math.max(0, Math.min(pass.spans, count));
    const r = json('inspector_replay', n);
    replay = r.replayed;
    span = r.span || null;
    scrollToSpan = true;
    redraw();
  }

  panel.addEventListener('keydown', event => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const onPicture = event.target instanceof HTMLCanvasElement;
    if (onPicture && event.code.startsWith('Arrow') && movePointer(event)) {
      event.preventDefault();
      return;
    }
    if (event.target instanceof HTMLSelectElement && event.code.startsWith('Arrow')) return;
    const actions = {
      KeyP: togglePause, KeyS: stepPass,
      ArrowLeft: () => showSpans(spanShown() - 1), ArrowRight: () => showSpans(spanShown() + 1),
      ArrowUp: () => showSpans(spanShown() - 1), ArrowDown: () => showSpans(spanShown() + 1),
      Home: () => showSpans(0), End: () => showSpans(Infinity),
      Digit1: () => setRate(1), Digit2: () => setRate(1 / 2), Digit0: () => setRate(1 / 10),
    };
    if (!(event.target === programBox) && (event.code === 'ArrowUp' || event.code === 'ArrowDown')) {
      return;  // the panel scrolls as usual
    }
    const action = actions[event.code];
    if (action) {
      event.preventDefault();
      if (!event.repeat || event.code.startsWith('Arrow')) action();
    }
  });

  // ---- Pictures.
  function paint(image, canvas, pointer, count) {
    const indices = wasm.HEAPU8.subarray(pointer, pointer + count);
    const out = new Uint32Array(image.data.buffer);
    for (let i = 0; i < count; ++i) out[i] = colours[indices[i]];
    canvas.getContext('2d').putImageData(image, 0, 0);
  }

  function placeBox(node, x, y, w, h, boxWidth, boxHeight) {
    Object.assign(node.style, { left: `${100 * x / boxWidth}%`, top: `${100 * y / boxHeight}%`,
      width: `${100 * w / boxWidth}%`, height: `${100 * h / boxHeight}%` });
  }

  // The rectangle of page pixels a span's byte positions cover.
  function spanBox(s, page) {
    const rel = s.first - pageOffsets[page];
    const last = s.last - pageOffsets[page];
    const y0 = Math.floor(rel / rowBytes);
    const y1 = Math.floor(last / rowBytes);
    if (y0 === y1) {
      return [4 * (rel % rowBytes), y0, 4 * (last % rowBytes) + 4 - 4 * (rel % rowBytes), 1];
    }
    return [0, y0, width, y1 - y0 + 1];
  }

  function planesPage(state) {
    if (planePage.value !== 'follow') return Number(planePage.value);
    if (state.drawnPage >= 0) return state.drawnPage;
    const shown = call('inspector_shown_page');
    return shown >= 0 ? 1 - shown : 0;
  }

  function drawPages(state) {
    const shown = call('inspector_shown_page');
    const replayPage = replay !== null ? state.drawnPage : -1;
    for (let i = 0; i < 2; ++i) {
      const fromReplay = replay !== null ? 1 : 0;
      paint(pageImages[i], pageCanvases[i], call('inspector_page', i, fromReplay), width * height);
      let caption = `${pageName(i)} (${far(pageOffsets[i])})`;
      if (!graphics) {
        caption += ': what the graphics mode left; text mode shows neither';
      } else {
        caption += i === shown ? ': shown' : ': hidden, being drawn';
        if (replay !== null && i === replayPage) caption += ` (replay: after span ${replay} of ${pass.spans})`;
      }
      setText(pageCaptions[i], caption);
      pageCanvases[i].closest('figure').classList.toggle('insp-shown', graphics && i === shown);
      const marked = replay !== null && span && span.page === i;
      spanMarks[i].hidden = !marked;
      if (marked) placeBox(spanMarks[i], ...spanBox(span, i), width, height);
    }
  }
  function drawPlanes(state) {
    const page = planesPage(state);
    planesBox.style.setProperty('--across', planeZoom.value);
    planeCanvases.forEach((c, k) => {
      paint(planeImages[k], c, call('inspector_plane', page, k, replay !== null ? 1 : 0),
        rowBytes * height);
      setText(planeCaptions[k], `plane ${k} of ${pageName(page)}: x = 4c + ${k}`);
    });
    markPointed(page);
  }
  function drawPalette() {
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
    fillTable(registerBody, json('inspector_registers').map(r =>
      [r.name, r.where, hex(r.value, r.digits), r.bits, r.meaning]));
  }

  function drawCounts() {
    if (!pass.complete) {
      fillTable(countsBody, []);
      return;
    }
    const rows = pass.portWrites.map(w => [`port writes: ${w.name}`, w.count.toLocaleString('en')]);
    rows.push(['port reads (Input Status 1 polls and others)', pass.portReads],
      ['byte stores', pass.byteStores], ['word stores', pass.wordStores],
      ['block fills', pass.blockFills], ['bytes written (window offsets)', pass.bytesWritten],
      ['plane bytes written (times the planes enabled)', pass.planeBytesWritten],
      ['spans', pass.spans], ['operations', pass.events]);
    fillTable(countsBody, rows.map(([a, b]) => [a, Number(b).toLocaleString('en')]));
  }

  // ---- The program list.
  let scrollToSpan = false;
  let programTotal = 0;
  let programRows = new Map();  // line index -> row node in view
  let programFor = null;        // the pass (its end time) the rows were made for

  function drawProgram() {
    const key = pass.complete ? `${pass.endTime}` : null;
    if (key !== programFor) {
      programFor = key;
      programRows.forEach(node => { node.hidden = true; rowPool.push(node); });
      programRows = new Map();
      programTotal = key === null ? 0 : pass.events;
      programInner.style.height = `${programTotal * lineHeight}px`;
      shownLines = -1;
    }
    if (!pass.complete) {
      setText(programNote, 'No pass recorded yet: the recording starts at the next displayed frame.');
    } else {
      setText(programNote, `Drawn while frame ${pass.beginFrame} was shown, into ` +
        `${pass.page >= 0 ? pageName(pass.page) : 'no page'}; shown from frame ${pass.endFrame}. ` +
        `${pass.events.toLocaleString('en')} operations in ${pass.spans} spans.` +
        (pass.replayable ? '' : ' It set a video mode, so it cannot be replayed.'));
    }
    const group = replay === null ? -1 : replay;
    if (scrollToSpan && group >= 0 && pass.complete) {
      scrollToSpan = false;
      const s = group === 0 ? null : json('inspector_span', group);
      const line = s && s.begin !== undefined ? s.begin : 0;
      const top = line * lineHeight;
      const bottom = (s && s.end !== undefined ? s.end : 1) * lineHeight;
      if (top < programBox.scrollTop || bottom > programBox.scrollTop + programBox.clientHeight) {
        programBox.scrollTop = Math.max(0, top - lineHeight * 2);
      }
    }
    fillProgram(group);
  }

  // The rows in view (and a few around), made from a pool of row elements that are refilled
  // rather than made anew.
  const rowPool = [];
  function rowElement() {
    const row = rowPool.pop();
    if (row) return row;
    const made = el('div', { className: 'insp-line', attrs: { role: 'listitem' } },
      el('span', { className: 'insp-gutter' }), el('code'), el('span', { className: 'insp-comment' }));
    programInner.append(made);
    return made;
  }
  function fillProgram(group) {
    const first = Math.max(0, Math.floor(programBox.scrollTop / lineHeight) - 10);
    const count = Math.ceil((programBox.clientHeight || 300) / lineHeight) + 20;
    const last = Math.min(programTotal, first + count);
    for (const [i, node] of programRows) {
      if (i < first || i >= last) {
        node.hidden = true;
        rowPool.push(node);
        programRows.delete(i);
      }
    }
    let from = first;
    while (from < last && programRows.has(from)) ++from;
    let to = last;
    while (to > from && programRows.has(to - 1)) --to;
    if (from < to) {
      const got = json('inspector_program', from, to - from);
      got.lines.forEach((line, n) => {
        const i = from + n;
        if (programRows.has(i)) return;
        const row = rowElement();
        const [gutter, code, comment] = row.children;
        setText(gutter, line.span > 0 && line.span <= pass.spans ? String(line.span) : '');
        setText(code, line.code);
        setText(comment, '; ' + line.comment);
        row.dataset.span = String(line.span);
        row.dataset.line = String(i);
        row.style.top = `${i * lineHeight}px`;
        row.classList.toggle('insp-odd', line.span % 2 === 1);
        row.hidden = false;
        programRows.set(i, row);
      });
    }
    for (const row of programRows.values()) {
      row.classList.toggle('insp-current', Number(row.dataset.span) === group);
    }
    shownLines = group;
  }
  programBox.addEventListener('scroll', () => { if (open && pass) fillProgram(shownLines); });
  programBox.addEventListener('click', event => {
    const row = event.target.closest('.insp-line');
    if (!row || !pass) return;
    showSpans(Math.min(pass.spans, Number(row.dataset.span)));
  });

  // ---- Time bars.
  function drawBar(canvas, figure) {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const c = canvas.getContext('2d');
    const x = dots => dots / frameDots * w;
    c.fillStyle = '#111';
    c.fillRect(0, 0, w, h);
    c.fillStyle = '#345';
    const retraceX = x(layout.retraceStartLine * layout.dotsPerLine);
    c.fillRect(retraceX, 0, Math.max(2, x(layout.retraceLines * layout.dotsPerLine)), h);
    c.fillStyle = '#777';
    c.font = `${Math.round(11 * ratio)}px sans-serif`;
    for (let line = 0; line < layout.linesPerFrame; line += 50) {
      c.fillRect(x(line * layout.dotsPerLine), h - 6 * ratio, 1, 6 * ratio);
      c.fillText(String(line), x(line * layout.dotsPerLine) + 2, h - 2);
    }
    c.fillStyle = '#9bd';
    c.textAlign = 'right';
    c.fillText('retrace', retraceX - 3, 12 * ratio);
    c.textAlign = 'left';
    if (!figure.shown) return;
    c.fillStyle = figure.length > frameDots ? '#f44' : '#f80';
    const bar = (from, dots) => c.fillRect(x(from), h * 0.3, Math.max(2, x(dots)), h * 0.35);
    let left = figure.length;
    let from = figure.begin;
    while (left > 0) {
      const run = Math.min(left, frameDots - from);
      bar(from, run);
      left -= run;
      from = 0;
    }
  }
  function drawTime() {
    drawBar(hostBar, pass.hostTime);
    setText(hostText, pass.complete ? pass.hostTime.words : 'No pass recorded yet.');
    drawBar(dosBar, pass.dosTime);
    setText(dosText, pass.complete ? pass.dosTime.words : '');
  }

  // ---- Status.
  function drawStatus(state) {
    const s = demo.state();
    const rate = demo.rate();
    const rateText = rate === 1 ? 'full speed' : `1/${Math.round(1 / rate)} speed`;
    const ended = s === 'ended';
    setText(pauseButton, s === 'paused' ? 'Resume' : 'Pause');
    for (const b of [pauseButton, stepButton, ...rateButtons]) b.disabled = ended;
    rateButtons.forEach((b, i) => {
      b.classList.toggle('insp-on', rates[i][0] === rate);
      b.setAttribute('aria-pressed', String(rates[i][0] === rate));
    });
    setText(status, ended ? 'The demo has ended.' : `Frame ${demo.flips()}: ` +
      (s === 'paused' ? `paused (${rateText} on resume).` : `running at ${rateText}.`));
    const canReplay = s === 'paused' && pass && pass.complete && pass.replayable;
    for (const b of [firstSpanButton, prevSpanButton, nextSpanButton, lastSpanButton]) {
      b.disabled = !canReplay;
    }
    spanSlider.disabled = !canReplay;
    spanSlider.max = pass && pass.complete ? pass.spans : 0;
    spanSlider.value = spanShown();
    spanSlider.setAttribute('aria-valuetext', replay === null ?
      `all ${pass ? pass.spans : 0} spans, the page as it was shown` : `after span ${replay}`);
    setText(spanCount, pass && pass.complete && !ended ? `${spanShown()} / ${pass.spans}` : '');
    if (ended) {
      setText(spanText, 'The demo has ended: the span replay is for a machine paused in the ' +
        'graphics mode.');
    } else if (!canReplay) {
      setText(spanText, s === 'paused' ? 'No whole pass recorded yet (recording begins at the ' +
        'first frame after the panel opened): step a pass.' :
        'Pause to step through the last pass span by span.');
    } else if (replay === null) {
      setText(spanText, `All ${pass.spans} spans of the last pass: the page as it was shown.`);
    } else if (replay === 0) {
      setText(spanText, `Span 0 of ${pass.spans}: the memory as it stood when the pass began.`);
    } else {
      setText(spanText, `Span ${replay} of ${pass.spans}: ${span ? span.words : ''}.`);
    }
    modeNote.hidden = graphics;
    setText(modeNote, graphics ? '' : 'The machine is in text mode (BIOS mode 03h): the pages ' +
      'and planes below are what the graphics mode left in video memory, and the display no ' +
      'longer shows them.');
  }

  // The text screen at the largest size at which its 80 columns fit the panel (a monospace
  // cell is about 0.6 em wide).
  function drawTextScreen() {
    const rows = demo.text();
    textScreen.hidden = graphics || rows === null;
    if (textScreen.hidden) return;
    setText(textScreen, rows);
    const columns = rows.split('\n')[0].length || 80;
    const room = textScreen.clientWidth - 8;
    textScreen.style.fontSize = `${Math.max(6, Math.floor(10 * room / (columns * 0.61)) / 10)}px`;
  }

  // Only the sections in view are drawn on a scheduled redraw; one that comes into view is
  // drawn then. refresh(true) draws them all.
  const sections = Array.from(panel.querySelectorAll('.insp-section'));
  const inView = new Set();
  const seeSections = entries => {
    for (const entry of entries) {
      if (entry.isIntersecting) inView.add(entry.target); else inView.delete(entry.target);
    }
    if (entries.length > 0) redraw();
  };
  const sectionObserver = new IntersectionObserver(seeSections);
  sections.forEach(section => sectionObserver.observe(section));
  const sectionOf = node => node.closest('.insp-section');
  const draws = [
    [pageCanvases[0], drawPages], [planesBox, drawPlanes], [palette, drawPalette],
    [registerBody, drawRegisters], [hostBar, drawTime], [programBox, drawProgram],
    [countsBody, drawCounts],
  ].map(([node, draw]) => [sectionOf(node), draw]);

  function refresh(everything) {
    pass = json('inspector_pass');
    if (replay !== null && (!pass.complete || !paused())) endReplay();
    const state = json('inspector_state');
    graphics = state.graphics;
    panel.classList.toggle('insp-text-mode', !graphics);
    const base = call('inspector_colours') >> 2;
    colours = wasm.HEAPU32.slice(base, base + 256);
    for (const [section, draw] of draws) {
      if (everything || inView.has(section)) draw(state);
    }
    drawStatus(state);
    drawTextScreen();
  }

  // Redraws once for each change: at the next display frame, and while the demo runs at most
  // every runningRedrawMs (the pages change 70 times a second; the eye follows far fewer
  // redraws of a panel this size). Nothing is scheduled while nothing changes.
  const runningRedrawMs = 100;
  let scheduled = false;
  let lastRedraw = -Infinity;
  function redraw() {
    if (!open || scheduled) return;
    scheduled = true;
    const running = demo.state() === 'running' || demo.state() === 'fast';
    const wait = running ? Math.max(0, lastRedraw + runningRedrawMs - performance.now()) : 0;
    const go = () => requestAnimationFrame(now => {
      scheduled = false;
      lastRedraw = now;
      if (open) refresh(false);
      afterDraw.splice(0).forEach(resolve => resolve());
    });
    if (wait > 0) setTimeout(go, wait); else go();
  }

  // Resolves once a draw has finished and none is scheduled. A change of layout (the panel
  // opened, a section scrolled into view) reaches the observers at the next rendering, so that
  // comes first: one display frame, then what the section observer has not delivered yet.
  const afterDraw = [];
  const settled = () => new Promise(resolve => requestAnimationFrame(() => setTimeout(() => {
    seeSections(sectionObserver.takeRecords());
    if (scheduled) afterDraw.push(resolve); else resolve();
  })));

  // ---- Pointing: x, y, colour index, plane, byte offset and page of a pixel, marked in the
  // page and in the four planes.
  function describe(page, x, y) {
    const place = call('inspector_place', page, x, y) >>> 0;
    const position = place >>> 2;
    const plane = place & 3;
    const bytes = wasm.HEAPU8;
    const pixels = call('inspector_page', page, replay !== null ? 1 : 0);
    const index = bytes[pixels + y * width + x];
    const dac = call('inspector_dac') + 3 * index;
    const rel = position - pageOffsets[page];
    setText(pointer, `x ${x}, y ${y}: colour ${index} (red ${bytes[dac]}, green ` +
      `${bytes[dac + 1]}, blue ${bytes[dac + 2]}), plane ${plane}, byte ${far(position)} ` +
      `(${hex(position, 4)}; row ${Math.floor(rel / rowBytes)}, byte ${rel % rowBytes} of ` +
      `${pageName(page)})`);
    pointed = { page, x, y };
    for (let i = 0; i < 2; ++i) {
      pixelMarks[i].hidden = i !== page;
      if (i === page) placeBox(pixelMarks[i], x, y, 1, 1, width, height);
    }
    markPointed(planesPage(json('inspector_state')));
  }
  function markPointed(page) {
    planeMarks.forEach((mark, k) => {
      const on = pointed !== null && pointed.page === page;
      mark.hidden = !on;
      if (on) placeBox(mark, Math.floor(pointed.x / 4), pointed.y, 1, 1, rowBytes, height);
      mark.classList.toggle('insp-pixel-plane', on && pointed.x % 4 === k);
    });
  }
  function cellAt(canvas, event, columns, rows) {
    const box = canvas.getBoundingClientRect();
    const cx = Math.floor((event.clientX - box.left) / box.width * columns);
    const cy = Math.floor((event.clientY - box.top) / box.height * rows);
    return [Math.min(columns - 1, Math.max(0, cx)), Math.min(rows - 1, Math.max(0, cy))];
  }
  function movePointer(event) {
    const i = pageCanvases.indexOf(event.target);
    if (i < 0) return false;
    const stepBy = event.shiftKey ? 8 : 1;
    const p = pointed && pointed.page === i ? pointed : { page: i, x: 0, y: 0 };
    const d = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[event.code];
    describe(i, Math.min(width - 1, Math.max(0, p.x + d[0] * stepBy)),
      Math.min(height - 1, Math.max(0, p.y + d[1] * stepBy)));
    return true;
  }
  demo.canvas.addEventListener('mousemove', event => {
    if (!open || !graphics) return;
    const shown = call('inspector_shown_page');
    if (shown < 0) return;
    const [x, y] = cellAt(demo.canvas, event, width, height);
    describe(shown, x, y);
  });
  pageCanvases.forEach((c, i) => {
    const point = event => {
      if (!open) return;
      const [x, y] = cellAt(c, event, width, height);
      describe(i, x, y);
    };
    c.addEventListener('pointermove', point);
    c.addEventListener('pointerdown', point);
    c.addEventListener('focus', () => { if (!pointed || pointed.page !== i) describe(i, 0, 0); });
  });
  planeCanvases.forEach((c, k) => {
    const point = event => {
      if (!open) return;
      const [col, y] = cellAt(c, event, rowBytes, height);
      describe(planesPage(json('inspector_state')), 4 * col + k, y);
    };
    c.addEventListener('pointermove', point);
    c.addEventListener('pointerdown', point);
  });
  function describeEntry(index) {
    const dac = call('inspector_dac') + 3 * index;
    const levels = wasm.HEAPU8.subarray(dac, dac + 3);
    const rgb = colours[index];
    setText(paletteInfo, `entry ${index} (${hexH(index, 2)}): red ${levels[0]}, green ` +
      `${levels[1]}, blue ${levels[2]} of 63; shown as #${hex(rgb & 0xFF, 2)}` +
      `${hex((rgb >>> 8) & 0xFF, 2)}${hex((rgb >>> 16) & 0xFF, 2)}`);
  }
  let entry = 0;
  palette.addEventListener('pointermove', event => {
    if (!open) return;
    const [col, row] = cellAt(palette, event, 16, 16);
    entry = 16 * row + col;
    describeEntry(entry);
  });
  palette.addEventListener('keydown', event => {
    const d = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16 }[event.code];
    if (d === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    entry = (entry + d + 256) % 256;
    describeEntry(entry);
  });
  planePage.addEventListener('change', redraw);
  planeZoom.addEventListener('change', redraw);
  new ResizeObserver(redraw).observe(panel);
  for (const type of ['frame', 'pause', 'start', 'end']) demo.addEventListener(type, redraw);

  return {
    panel,
    isOpen: () => open,
    setOpen,
    refresh() { if (open) refresh(true); },
    pass: () => pass,
    replayed: () => (replay === null ? (pass ? pass.spans : 0) : replay),
    showSpans,
    pageCanvas: i => pageCanvases[i],
    planeCanvas: k => planeCanvases[k],
    palette: () => palette,
    registers: () => json('inspector_registers'),
    planesPage: () => planesPage(json('inspector_state')),
    program: (from, count) => json('inspector_program', from, count),
    focus: () => panel.focus(),
    settled,
  };
}

// ---- What the panel offers to the page, tests and other scripts.
let resolveReady;
const ensure = () => {
  if (panel === null) panel = createPanel(demo.module);
  return panel;
};
export const inspector = {
  // Resolves once the machine has started (and, for #pause=K, stands at that frame).
  ready: new Promise(resolve => { resolveReady = resolve; }),
  isOpen: () => panel !== null && panel.isOpen(),
  setOpen(open) {
    if (!open && panel === null) return;
    ensure().setOpen(open);
  },
  refresh() { if (panel) panel.refresh(); },
  pass: () => (panel ? panel.pass() : null),
  replayed: () => (panel ? panel.replayed() : 0),
  showSpans: n => ensure().showSpans(n),
  pageCanvas: i => ensure().pageCanvas(i),
  planeCanvas: k => ensure().planeCanvas(k),
  palette: () => ensure().palette(),
  registers: () => ensure().registers(),
  planesPage: () => ensure().planesPage(),
  program: (from, count) => ensure().program(from, count),
  // Resolves once the panel has drawn what changed and schedules no further draw.
  settled: () => (panel ? panel.settled() : Promise.resolve()),
  // The element that takes the focus when the panel opens.
  get panel() { return ensure().panel; },
};
window.inspector = inspector;
demo.started.then(() => {
  if (panel) panel.refresh();
  resolveReady();
});
