// The inspector panel beside the demo's canvas: the last pass's time on this browser's clock
// and on a real PC, the pass as a program, both pages of video memory, their planes, the
// registers and the palette, read from the software PC through bridge.js's inspectorCalls()
// (the .wasm's inspector_* functions, host/web/inspector_api.cpp). Each section is a module of
// its own made from those calls; every sentence the panel says itself is in
// inspector_words.js, every one about the machine comes from the C++ core. Closed, it reads
// nothing and the machine records nothing; open, it redraws only when something changed (while
// the demo runs, at most five times a second).
//
// The page decides where the panel goes and when it is open (setOpen); the page loads this
// module when the panel is first opened, and the panel is built then (the machine's runtime is
// up by then).
import { inspectorCalls } from './bridge.js';
import { demo } from './machine.js';
import { createControls } from './inspector_controls.js';
import { el } from './inspector_dom.js';
import { createMemory } from './inspector_memory.js';
import { createPalette } from './inspector_palette.js';
import { createProgram } from './inspector_program.js';
import { createSolid } from './inspector_solid.js';
import { createCounts, createRegisters } from './inspector_tables.js';
import { createTime } from './inspector_time.js';
import * as words from './inspector_words.js';

let panel = null;  // built at the first use

function createPanel(module) {
  const api = inspectorCalls(module);
  const layout = api.layout();
  // What the sections draw: the last pass (as inspector_pass() describes it), the spans
  // replayed onto its start copy (null: the live memory), the last span replayed, the DAC as
  // 256 RGBA pixels, whether the machine shows graphics, and the face of the solid marked (-1:
  // none).
  const view = { open: false, pass: null, replay: null, span: null, colours: null, graphics: true,
    face: -1 };

  // ---- What the controls do.
  const paused = () => demo.state() === 'paused';
  function endReplay() {
    view.replay = null;
    view.span = null;
    api.endReplay();
  }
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
  // The solid of the last pass (inspector_solid), asked for when something shows it and kept
  // while the pass and the mode stay.
  let solidPass = null;
  let solidFor = null;
  function solid() {
    const p = view.pass;
    const key = `${p && p.complete ? `${p.beginTime}/${p.endTime}` : 'none'}/${view.graphics}`;
    if (key !== solidFor) {
      solidFor = key;
      solidPass = api.solid();
    }
    return solidPass;
  }
  const solidFaces = () => api.solidFaces();
  // Marks face k (-1: none) in the solid's picture and table, both pages and the program list.
  function markFace(k) {
    if (k === view.face) return;
    view.face = k;
    memory.showFace();
    program.showFace();
    solidSection.showFace();
  }
  const spanShown = () => (view.replay === null ? (view.pass ? view.pass.spans : 0) : view.replay);
  function showSpans(count) {
    const { pass } = view;
    if (!paused() || !pass || !pass.complete || !pass.replayable) return;
    const r = api.replay(Math.max(0, Math.min(pass.spans, count)));
    view.replay = r.replayed;
    view.span = r.span || null;
    if (view.span && view.span.face !== undefined) markFace(view.span.face);
    program.followSpan();
    redraw();
  }
  // Face by face: to the end of the background (before the first face), or of a drawn face.
  function stepFace(direction) {
    const s = solid();
    if (!s.workedOut || !s.inTrace || !view.pass) return;
    const drawn = s.faces.filter(f => f.drawn);
    if (drawn.length === 0) return;
    const stops = [drawn[0].firstSpan, ...drawn.map(f => f.firstSpan + f.spans)];
    const now = spanShown();
    const to = direction > 0 ? stops.find(n => n > now) : stops.filter(n => n < now).pop();
    showSpans(to !== undefined ? to : (direction > 0 ? Infinity : 0));
  }
  const running = () => demo.state() === 'running' || demo.state() === 'fast';
  const actions = { redraw, togglePause, stepPass, setRate, showSpans, spanShown, stepFace,
    solid, solidFaces, markFace, running };

  // ---- The sections, in the panel's order.
  const parts = { api, demo, layout, view, actions };
  const controls = createControls(parts);
  const memory = createMemory(parts);
  const time = createTime(parts);
  const program = createProgram(parts);
  const solidSection = createSolid(parts);
  const registers = createRegisters(parts);
  const palette = createPalette(parts);
  const counts = createCounts(parts);
  const node = el('div', { id: 'inspector', tabIndex: -1,
    attrs: { role: 'region', 'aria-label': words.controls.panel } },
  controls.head,
  el('div', { className: 'insp-lines' }, ...controls.lines, memory.pointer, memory.owner),
  controls.textScreen,
  memory.pagesSection, time.node, program.node, solidSection.node, registers.node,
  memory.planesSection,
  palette.node, counts.node);

  // ---- Keys while the panel has the focus.
  node.addEventListener('keydown', event => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const onPicture = event.target instanceof HTMLCanvasElement;
    if (onPicture && event.code.startsWith('Arrow') && memory.movePointer(event)) {
      event.preventDefault();
      return;
    }
    if (event.target instanceof HTMLSelectElement && event.code.startsWith('Arrow')) return;
    if (event.shiftKey && (event.code === 'ArrowLeft' || event.code === 'ArrowRight')) {
      event.preventDefault();
      stepFace(event.code === 'ArrowLeft' ? -1 : 1);
      return;
    }
    const keys = {
      KeyP: togglePause, KeyS: stepPass,
      ArrowLeft: () => showSpans(spanShown() - 1), ArrowRight: () => showSpans(spanShown() + 1),
      ArrowUp: () => showSpans(spanShown() - 1), ArrowDown: () => showSpans(spanShown() + 1),
      Home: () => showSpans(0), End: () => showSpans(Infinity),
      Digit1: () => setRate(1), Digit2: () => setRate(1 / 2), Digit0: () => setRate(1 / 10),
    };
    if (event.target !== program.box && (event.code === 'ArrowUp' || event.code === 'ArrowDown')) {
      return;  // the panel scrolls as usual
    }
    const action = keys[event.code];
    if (action) {
      event.preventDefault();
      if (!event.repeat || event.code.startsWith('Arrow')) action();
    }
  });

  // ---- Drawing. Only the sections in view are drawn on a scheduled redraw; one that comes
  // into view is drawn then. refresh(true) draws them all.
  const draws = [
    [memory.pagesSection, memory.drawPages], [memory.planesSection, memory.drawPlanes],
    [palette.node, palette.draw], [registers.node, registers.draw], [time.node, time.draw],
    [program.node, program.draw], [solidSection.node, solidSection.draw],
    [counts.node, counts.draw],
  ];
  const inView = new Set();
  function seeSections(entries) {
    for (const entry of entries) {
      if (entry.isIntersecting) inView.add(entry.target); else inView.delete(entry.target);
    }
    if (entries.length > 0) redraw();
  }
  const sectionObserver = new IntersectionObserver(seeSections);
  let observing = false;

  // What every section reads: the last pass, the machine's state and the DAC. `readAt` names
  // the machine's retrace and the replay they were read at.
  let state = null;
  let readAt = null;
  const frameNow = () => {
    const frame = demo.lastFrame();
    return `${demo.state()} ${frame ? frame.number : -1} ${view.replay}`;
  };
  function read() {
    view.pass = api.pass();
    if (view.replay !== null && (!view.pass.complete || !paused())) endReplay();
    state = api.state();
    view.graphics = state.graphics;
    node.classList.toggle('insp-text-mode', !view.graphics);
    view.colours = api.colours();
    readAt = frameNow();
  }
  function refresh(everything) {
    read();
    for (const [section, draw] of draws) {
      if (everything || inView.has(section)) draw(state);
    }
    controls.draw();
  }

  // Redraws once for each change: at the next display frame, and while the demo runs at most
  // every runningRedrawMs (the pages change 70 times a second; five redraws a second are
  // enough to read the numbers by, and each one costs the browser about 0.8 % of a core in
  // layout, paint and commit, so ten would cost 1.4 times the page without the panel). Paused, a redraw reads the machine and draws everything in
  // that frame. While the machine runs, it draws in parts, each a task of its own that starts
  // just after a frame was rendered: the machine read once and the controls, then each section
  // in view from that reading, the controls and the first section in the same frame and each
  // later section a frame after the one before. A frame's rendering then holds one section's
  // changes and no drawing, so that on a slow device neither keeps the machine's next pass (a
  // timer) from its frame. Nothing is scheduled while nothing changes; settled() resolves once
  // the draw scheduled last has been made.
  const runningRedrawMs = 200;
  let scheduled = false;   // a redraw is waiting or drawing
  let again = false;       // something changed while it drew
  let lastRedraw = -Infinity;
  let left = [];           // the parts this redraw has still to draw
  const sameFrame = new Set();  // those of them drawn in the frame of the part before
  let settledWaiters = [];
  function drawn() {
    const waiters = settledWaiters;
    settledWaiters = [];
    waiters.forEach(resolve => resolve());
  }
  function readAndControls() {
    read();
    controls.draw();
  }
  function drawNext() {
    try {
      if (!view.open) {
        left = [];
        sameFrame.clear();
      } else if (running()) {
        left.shift()(state);
      } else {
        // Paused (or ended, or paused meanwhile): the rest at once, from what the machine
        // shows now.
        if (left[0] !== readAndControls && readAt !== frameNow()) read();
        sameFrame.clear();
        while (left.length > 0) left.shift()(state);
      }
    } finally {
      if (left.length > 0 && sameFrame.delete(left[0])) {
        setTimeout(drawNext);
      } else if (left.length > 0) {
        requestAnimationFrame(() => setTimeout(drawNext));
      } else {
        scheduled = false;
        if (again) {
          again = false;
          redraw();
        }
        if (!scheduled) drawn();
      }
    }
  }
  function redraw() {
    if (!view.open) return;
    if (scheduled) {
      again = left.length > 0 || again;
      return;
    }
    scheduled = true;
    const wait = running() ? Math.max(0, lastRedraw + runningRedrawMs - performance.now()) : 0;
    const go = () => requestAnimationFrame(now => {
      lastRedraw = now;
      left = view.open ? draws.filter(([section]) => inView.has(section)).map(([, draw]) => draw)
        : [];
      // The controls are drawn in the same frame as the first section, in a task before it (a
      // frame of their own would be one more frame's rendering).
      if (left.length > 0) sameFrame.add(left[0]);
      left.unshift(readAndControls);
      if (running()) setTimeout(drawNext); else drawNext();
    });
    if (wait > 0) setTimeout(go, wait); else go();
  }
  // A change of layout (the panel opened, a section scrolled into view) reaches the observers
  // at the next rendering, so that comes first: one display frame, then what the section
  // observer has not delivered yet, then the draw that it scheduled.
  const settled = () => new Promise(resolve => requestAnimationFrame(() => setTimeout(() => {
    seeSections(sectionObserver.takeRecords());
    if (scheduled) settledWaiters.push(resolve); else resolve();
  })));

  // Opened, the machine records and the panel draws; closed, neither.
  function setOpen(open) {
    if (open === view.open) return;
    view.open = open;
    if (open) {
      if (!observing) {
        // The page has placed the panel by now: its sections can be watched coming into view.
        observing = true;
        for (const [section] of draws) sectionObserver.observe(section);
      }
      api.open();
      view.replay = null;
      api.endReplay();
      redraw();
    } else {
      api.close();
    }
  }

  new ResizeObserver(redraw).observe(node);
  for (const type of ['frame', 'pause', 'start', 'end']) demo.addEventListener(type, redraw);

  return {
    node,
    isOpen: () => view.open,
    setOpen,
    settled,
    refresh() { if (view.open) refresh(true); },
    pass: () => view.pass,
    replayed: spanShown,
    showSpans,
    pageCanvas: memory.pageCanvas,
    planeCanvas: memory.planeCanvas,
    palette: () => palette.canvas,
    registers: api.registers,
    planesPage: memory.planesPage,
    program: api.program,
    solid,
    markFace,
    face: () => view.face,
    stepFace,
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
  // The page shows the panel (`panel`, placed where the page wants it) and then opens it, and
  // closes it before hiding it.
  setOpen(open) {
    if (!open && panel === null) return;
    ensure().setOpen(open);
  },
  // Resolves once the panel has drawn what it was asked to and no draw is scheduled (at once
  // when idle).
  settled: () => (panel ? panel.settled() : Promise.resolve()),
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
  solid: () => ensure().solid(),
  markFace: k => ensure().markFace(k),
  face: () => (panel ? panel.face() : -1),
  stepFace: d => ensure().stepFace(d),
  // The panel's element: the page places it, and it takes the focus when the panel opens.
  get panel() { return ensure().node; },
};
window.inspector = inspector;
demo.started.then(() => {
  if (panel) panel.refresh();
  resolveReady();
});
