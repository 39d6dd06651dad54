// The pass's time: two bars over the frame's lines, when it drew on the page's clock and what
// it costs DEMO.COM on a PC at DOSBox's speed, each with its figure in words (from the core).
import { el, pictureCanvas, section, setText, why } from './inspector_dom.js';
import * as words from './inspector_words.js';

export function createTime({ layout, view }) {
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
      c.fillText(words.number(line), x(line * layout.dotsPerLine) + 2, h - 2);
    }
    c.fillStyle = '#9bd';
    c.textAlign = 'right';
    c.fillText(words.time.retrace, retraceX - 3, 12 * ratio);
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

  function draw() {
    drawBar(hostBar, view.pass.hostTime);
    setText(hostText, words.time.host(view.pass));
    drawBar(dosBar, view.pass.dosTime);
    setText(dosText, words.time.dos(view.pass));
  }
  return { node, draw };
}
