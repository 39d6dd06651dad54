// The solid of the last pass, as the C++ core works it out with the demo's own geometry code
// (inspector_solid): the angles with their table entries and the aspect step, the twelve
// vertices, the twenty faces step by step, and a picture of the solid: the drawn faces' pixels
// in their colours (from the pass's own stores), the faces turned away as dashed outlines, each
// with its number, and the face marked. It computes nothing itself; it draws only when the pass,
// the face marked or the replay changed.
import { el, fillTable, pictureCanvas, section, setText, why } from './inspector_dom.js';
import * as words from './inspector_words.js';

const svgNs = 'http://www.w3.org/2000/svg';
const svg = (tag, attrs = {}) => {
  const node = document.createElementNS(svgNs, tag);
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  return node;
};
// A face's triangle on the page, through the pixel centres.
export const facePoints = f =>
  [0, 2, 4].map(i => `${f.screen[i] + 0.5},${f.screen[i + 1] + 0.5}`).join(' ');

// A table with its caption and column heads, scrolling across on its own where it is wide (a
// stop of the Tab key then, so the keyboard can scroll it too).
function table(id, caption, columns, body) {
  return el('div', { className: 'insp-scroll', tabIndex: 0,
    attrs: { role: 'region', 'aria-label': caption } },
    el('table', { className: 'insp-table', id },
      el('caption', { textContent: caption }),
      el('thead', {}, el('tr', {}, ...columns.map(t =>
        el('th', { textContent: t, attrs: { scope: 'col' } })))), body));
}

export function createSolid({ layout, view, actions }) {
  const note = el('p', { id: 'insp-solid-note', className: 'insp-note' });
  const replayNote = el('p', { id: 'insp-solid-replay', className: 'insp-note' });

  // The rotations and the aspect.
  const angleBody = el('tbody');
  const aspect = el('p', { id: 'insp-solid-aspect', className: 'insp-note' });
  const angles = table('insp-solid-angles', words.solid.anglesCaption, words.solid.angleColumns,
    angleBody);

  // The picture: a crop of the page around the solid, and the faces' outlines over it.
  const canvas = pictureCanvas(1, 1, words.solid.pictureLabel);
  canvas.id = 'insp-solid-picture';
  const overlay = svg('svg', { class: 'insp-solid-outlines', preserveAspectRatio: 'none',
    'aria-hidden': 'true' });
  const outlines = svg('g');
  const labels = svg('g');
  const marked = svg('polygon', { class: 'insp-face-marked', visibility: 'hidden' });
  overlay.append(outlines, labels, marked);
  const picture = el('figure', { className: 'insp-solid' },
    el('div', { className: 'insp-frame' }, canvas, overlay),
    el('figcaption', { textContent: words.solid.pictureCaption }));

  const worked = el('p', { id: 'insp-solid-face', className: 'insp-worked',
    attrs: { 'aria-live': 'polite' } });
  const vertexBody = el('tbody');
  const vertices = table('insp-solid-vertices', words.solid.vertexCaption,
    words.solid.vertexColumns, vertexBody);
  const faceBody = el('tbody');
  const faces = table('insp-solid-faces', words.solid.faceCaption, words.solid.faceColumns,
    faceBody);
  const body = el('div', { className: 'insp-solid-body' }, angles, aspect,
    el('div', { className: 'insp-solid-top' }, picture, worked), vertices, faces);
  const node = section(words.solid.title, words.solid.about, note, replayNote, body,
    ...words.solid.whys.map(why));
  node.id = 'insp-solid';

  let image = null;
  let crop = null;  // [x, y, w, h] of the page the picture shows
  let drawnKey = null;
  let markedFace = -2;

  // The crop: the solid's centre and its reach, a margin around it, the same for every pass.
  function cropOf(s) {
    const across = s.size + 16;
    const down = Math.ceil(across * 5 / 6);
    return [s.centre[0] - across, s.centre[1] - down, 2 * across, 2 * down];
  }

  function drawPicture(s) {
    const c = cropOf(s);
    if (!crop || crop.join() !== c.join()) {
      crop = c;
      canvas.width = c[2];
      canvas.height = c[3];
      image = canvas.getContext('2d').createImageData(c[2], c[3]);
      overlay.setAttribute('viewBox', c.join(' '));
      // As the display shows it: 5:6 pixels.
      canvas.style.aspectRatio = `${c[2]} / ${c[3] * 1.2}`;
    }
    const owners = actions.solidFaces();
    const out = new Uint32Array(image.data.buffer);
    const [x0, y0, w, h] = crop;
    const background = 0xff141414;
    const colourOf = s.faces.map(f => view.colours[f.colour]);
    for (let y = 0; y < h; ++y) {
      const row = (y0 + y) * layout.width + x0;
      for (let x = 0; x < w; ++x) {
        const f = owners ? owners[row + x] : 0;
        out[y * w + x] = f > 0 ? colourOf[f - 1] : background;
      }
    }
    canvas.getContext('2d').putImageData(image, 0, 0);

    // The outlines and numbers are made once and then only moved: the faces turned away
    // first, so that the drawn ones' numbers stay on top.
    while (outlines.childElementCount < s.faces.length) {
      outlines.append(svg('polygon'));
      labels.append(svg('text'));
    }
    const order = [...s.faces.keys()].sort((a, b) => s.faces[a].drawn - s.faces[b].drawn);
    order.forEach((k, n) => {
      const f = s.faces[k];
      const outline = outlines.children[n];
      outline.setAttribute('points', facePoints(f));
      outline.setAttribute('class', f.drawn ? 'insp-face-drawn' : 'insp-face-away');
      const label = labels.children[n];
      label.setAttribute('x', (f.screen[0] + f.screen[2] + f.screen[4]) / 3 + 0.5);
      label.setAttribute('y', (f.screen[1] + f.screen[3] + f.screen[5]) / 3 + 0.5);
      label.setAttribute('class', f.drawn ? 'insp-face-number' : 'insp-face-number insp-away');
      if (label.textContent !== String(k)) label.textContent = String(k);
    });
  }

  function drawMark(s) {
    const k = view.face;
    markedFace = k;
    const on = s && s.workedOut && s.inTrace && k >= 0 && k < s.faces.length;
    marked.setAttribute('visibility', on ? 'visible' : 'hidden');
    if (on) marked.setAttribute('points', facePoints(s.faces[k]));
    for (const row of faceBody.rows) {
      row.classList.toggle('insp-current', on && Number(row.dataset.face) === k);
    }
    const face = on ? { ...s.faces[k], index: k } : null;
    setText(worked, face ? words.solid.worked(face, s.band) : words.solid.pick);
  }

  // While the demo runs the pass changes 70 times a second: the section follows at most
  // every runningDrawMs (the eye reads nothing faster), so that the solid is worked out and its
  // tables laid out that much less often. Paused, it draws every change.
  const runningDrawMs = 500;
  let lastDraw = -Infinity;
  function draw() {
    const now = performance.now();
    if (actions.running() && drawnKey !== null && now - lastDraw < runningDrawMs) return;
    lastDraw = now;
    const s = actions.solid();
    const span = view.span && view.span.face !== undefined && view.replay !== null ?
      { ...view.span, number: view.replay } : null;
    setText(replayNote, span ? words.solid.replayed(span, view.pass.spans) : '');
    replayNote.hidden = span === null;
    // Shown only for a pass whose recording holds the solid's stores.
    const shown = s.workedOut && s.inTrace;
    const key = shown ? `${s.pass}/${view.pass.endTime}/${view.colours.join()}` :
      `none/${s.graphics}/${s.complete}`;
    if (key !== drawnKey) {
      drawnKey = key;
      body.hidden = !shown;
      setText(note, shown ? words.solid.note(layout, s) : words.solid.none(s));
      if (shown) {
        // Listed in the order they turn each vertex: about z, then y, then x.
        fillTable(angleBody, [2, 1, 0].map((axis, i) => {
          const t = s.trig[axis];
          return [words.solid.axes[i], `${t.angle}°`,
            words.solid.entry({ hex: t.sineHex, value: t.sine }),
            words.solid.entry({ hex: t.cosineHex, value: t.cosine })];
        }));
        setText(aspect, words.solid.aspect(s));
        fillTable(vertexBody, s.model.map((m, k) => [String(k),
          ...[m, s.afterZ[k], s.afterY[k], s.afterX[k], s.view[k]].map(p => p.join(', '))]));
        fillTable(faceBody, s.faces.map((f, k) => words.solid.faceRow({ ...f, index: k })));
        Array.from(faceBody.rows).forEach((row, k) => {
          row.dataset.face = String(k);
          row.tabIndex = 0;
          row.classList.toggle('insp-away', !s.faces[k].drawn);
        });
        drawPicture(s);
      }
      markedFace = -2;
    }
    if (markedFace !== view.face) drawMark(s);
  }

  // A face pointed at in the picture (a drawn one: the pixels say which), or a row chosen.
  const pointAt = event => {
    if (!view.open || !crop) return;
    const box = canvas.getBoundingClientRect();
    const x = crop[0] + Math.floor((event.clientX - box.left) / box.width * crop[2]);
    const y = crop[1] + Math.floor((event.clientY - box.top) / box.height * crop[3]);
    const owners = actions.solidFaces();
    const f = owners && x >= 0 && y >= 0 && x < layout.width && y < layout.height ?
      owners[y * layout.width + x] - 1 : -1;
    if (f >= 0) actions.markFace(f);
  };
  canvas.addEventListener('pointermove', pointAt);
  canvas.addEventListener('pointerdown', pointAt);
  // A row of the faces, clicked or reached with Tab, marks its face.
  const choose = event => {
    const row = event.target.closest('tr');
    if (row && view.open) actions.markFace(Number(row.dataset.face));
  };
  faceBody.addEventListener('click', choose);
  faceBody.addEventListener('focusin', choose);

  return { node, draw, showFace: () => { if (drawnKey !== null) drawMark(actions.solid()); } };
}
