// The pass's time: two bars over the frame's lines, when it drew on the page's clock and what
// it costs DEMO.COM on a PC at DOSBox's speed, each with its figure in words (from the core).
import { el, pictureCanvas, section, setText, why } from './inspector_dom.js';
import * as words from './inspector_words.js';

export function createTime({ layout, view, actions }) {
  const frameDots = layout.dotsPerLine * layout.linesPerFrame;
  const hostBar = pictureCanvas(900, 40, words.time.hostLabel);
  hostBar.id = 'insp-time';
  const hostText = el('p', { id: 'insp-time-text' });
  const dosBar = pictureCanvas(900, 40, words.time.dosLabel);
  dosBar.id = 'insp-dos-time';
  const dosText = el('p', { id: 'insp-dos-text' });
  const node = section(words.time.title, words.time.about(layout),
    el('figure', { className: 'insp-time' }, hostBar, el('figcaption', {}, hostText)),
    el('figure', { className: 'insp-time' }, dosBar, el('figcaption', {}, dosText)),
    why(words.time.why));

  // Each bar's size in device pixels, from a ResizeObserver (a draw reads no layout), and what
  // does not change between draws, the frame's lines and the retrace, drawn once per size onto
  // a canvas of its own that a draw copies under the figure.
  const bars = new Map([hostBar, dosBar].map(canvas => [canvas,
    { w: canvas.width, h: canvas.height, back: null, drawn: null }]));
  const sizes = new ResizeObserver(entries => {
    let changed = false;
    for (const entry of entries) {
      const bar = bars.get(entry.target);
      const ratio = window.devicePixelRatio || 1;
      const box = entry.contentBoxSize && entry.contentBoxSize[0];
      const w = Math.max(1, Math.round((box ? box.inlineSize : entry.contentRect.width) * ratio));
      const h = Math.max(1, Math.round((box ? box.blockSize : entry.contentRect.height) * ratio));
      if (w !== bar.w || h !== bar.h) {
        Object.assign(bar, { w, h, back: null, drawn: null });
        changed = true;
      }
    }
    if (changed) actions.redraw();
  });
  for (const canvas of bars.keys()) sizes.observe(canvas);

  function background(w, h) {
    const ratio = window.devicePixelRatio || 1;
    const back = document.createElement('canvas');
    back.width = w;
    back.height = h;
    const c = back.getContext('2d');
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
      c.fillText(words.number(line), x(line * layout.dotsPerLine) + 2, h - 2);
    }
    c.fillStyle = '#9bd';
    c.textAlign = 'right';
    c.fillText(words.time.retrace, retraceX - 3, 12 * ratio);
    return back;
  }

  function drawBar(canvas, figure) {
    const bar = bars.get(canvas);
    const { w, h } = bar;
    const key = figure.shown ? `${figure.begin} ${figure.length}` : '';
    if (bar.drawn === key) return;  // the same picture
    bar.drawn = key;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    if (bar.back === null) bar.back = background(w, h);
    const c = canvas.getContext('2d');
    c.drawImage(bar.back, 0, 0);
    if (!figure.shown) return;
    const x = dots => dots / frameDots * w;
    c.fillStyle = figure.length > frameDots ? '#f44' : '#f80';
    const fill = (from, dots) => c.fillRect(x(from), h * 0.3, Math.max(2, x(dots)), h * 0.35);
    let left = figure.length;
    let from = figure.begin;
    while (left > 0) {
      const run = Math.min(left, frameDots - from);
      fill(from, run);
      left -= run;
      from = 0;
    }
  }

  function draw() {
    drawBar(hostBar, view.pass.hostTime);
    setText(hostText, words.time.host(view.pass));
    drawBar(dosBar, view.pass.dosTime);
    setText(dosText, words.time.dos(view.pass));
  }
  return { node, draw };
}
