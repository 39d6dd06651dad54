// The DAC's 256 entries as a 16x16 grid; an entry pointed at, or chosen with the arrow keys, is
// named with its levels and the colour it is shown as (in words from the core).
import { cellAt, el, pictureCanvas, section, setText } from './inspector_dom.js';
import * as words from './inspector_words.js';

export function createPalette({ api, layout, view }) {
  const side = Math.sqrt(layout.dacEntries);
  const canvas = pictureCanvas(side, side, words.palette.label(layout));
  canvas.id = 'insp-palette';
  canvas.tabIndex = 0;
  const info = el('p', { id: 'insp-palette-info', textContent: words.palette.hint });
  const node = section(words.palette.title, words.palette.about(layout),
    el('div', { className: 'insp-palette' }, canvas, info));

  function draw() {
    const p = canvas.getContext('2d');
    const cells = p.createImageData(side, side);
    new Uint32Array(cells.data.buffer).set(view.colours);
    p.putImageData(cells, 0, 0);
  }

  let entry = 0;
  canvas.addEventListener('pointermove', event => {
    if (!view.open) return;
    const [col, row] = cellAt(canvas, event, side, side);
    entry = side * row + col;
    setText(info, api.entry(entry));
  });
  canvas.addEventListener('keydown', event => {
    const d = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -side, ArrowDown: side }[event.code];
    if (d === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    entry = (entry + d + layout.dacEntries) % layout.dacEntries;
    setText(info, api.entry(entry));
  });
  return { node, draw, canvas };
}
