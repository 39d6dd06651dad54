// Video memory and planes: both pages side by side (the span replayed marked), the four planes
// of the page the last pass or the replay drew (or of a page picked by hand), and pointing: a
// pixel of a page, a plane or the demo's canvas named in words and marked in the four planes.
import { cellAt, el, labelled, paint, pictureCanvas, placeBox, section, setHidden, setText, why }
  from './inspector_dom.js';
import { facePoints } from './inspector_solid.js';
import * as words from './inspector_words.js';

const svgNs = 'http://www.w3.org/2000/svg';

export function createMemory({ api, demo, layout, view, actions }) {
  const { width, height, rowBytes, pageOffsets } = layout;
  const pageIndices = [0, 1];
  const planeIndices = Array.from({ length: layout.planes }, (_, k) => k);
  const pointer = el('p', { id: 'insp-pointer', textContent: words.memory.pointerHint,
    attrs: { 'aria-live': 'polite' } });
  // Who stored the pixel named: a face of the solid, a background band, an earlier pass.
  const owner = el('p', { id: 'insp-owner', attrs: { 'aria-live': 'polite' } });

  // ---- The pages.
  const pageCanvases = pageIndices.map(i => {
    const c = pictureCanvas(width, height, words.memory.pageLabel(layout, i));
    c.id = 'insp-page-' + i;
    c.tabIndex = 0;
    return c;
  });
  const pageCaptions = pageIndices.map(() => el('figcaption'));
  const spanMarks = pageIndices.map(() => el('div', { className: 'insp-mark', hidden: true }));
  const pixelMarks = pageIndices.map(() => el('div', { className: 'insp-pixel', hidden: true }));
  // The face marked, as its triangle in this pass, over both pages.
  const faceMarks = pageIndices.map(() => {
    const mark = document.createElementNS(svgNs, 'svg');
    mark.setAttribute('viewBox', `0 0 ${width} ${height}`);
    mark.setAttribute('preserveAspectRatio', 'none');
    mark.setAttribute('class', 'insp-page-face');
    mark.setAttribute('aria-hidden', 'true');
    mark.append(document.createElementNS(svgNs, 'polygon'));
    mark.style.display = 'none';
    return mark;
  });
  const pagesSection = section(words.memory.title, words.memory.about(layout),
    el('div', { className: 'insp-pages' },
      ...pageIndices.map(i => el('figure', {},
        el('div', { className: 'insp-frame' }, pageCanvases[i], faceMarks[i], spanMarks[i],
          pixelMarks[i]),
        pageCaptions[i]))),
    why(words.memory.why(layout)));

  // ---- The planes.
  const planeCanvases = planeIndices.map(k => {
    const c = pictureCanvas(rowBytes, height, words.planes.label(k));
    c.id = 'insp-plane-' + k;
    return c;
  });
  const planeMarks = planeIndices.map(() => el('div', { className: 'insp-pixel', hidden: true }));
  const planeCaptions = planeIndices.map(() => el('figcaption'));
  const planePage = el('select', { id: 'insp-plane-page' },
    el('option', { value: 'follow', textContent: words.planes.follow }),
    ...pageIndices.map(i => el('option', { value: String(i),
      textContent: words.pageName(layout, i) })));
  // Zoom by how many planes share a row: they always fit the panel's width.
  const planeZoom = el('select', { id: 'insp-plane-zoom' },
    ...words.planes.zooms.map(([across, said]) => el('option', { value: across,
      textContent: said })));
  planeZoom.value = words.planes.zooms[0][0];
  const planesBox = el('div', { className: 'insp-planes' },
    ...planeCanvases.map((c, k) => el('figure', {},
      el('div', { className: 'insp-frame' }, c, planeMarks[k]), planeCaptions[k])));
  const planesSection = section(words.planes.title, words.planes.about(layout),
    el('div', { className: 'insp-buttons' }, labelled(words.planes.pageField, planePage),
      labelled(words.planes.zoomField, planeZoom)),
    planesBox,
    why(words.planes.why(layout)));

  const pageImages = pageCanvases.map(c => c.getContext('2d').createImageData(width, height));
  const planeImages = planeCanvases.map(c =>
    c.getContext('2d').createImageData(rowBytes, height));
  let pointed = null;  // { page, x, y } of the pixel named last

  // The rectangle of page pixels a span's byte positions cover.
  function spanBox(s, page) {
    const rel = s.first - pageOffsets[page];
    const last = s.last - pageOffsets[page];
    const across = layout.planes;
    const y0 = Math.floor(rel / rowBytes);
    const y1 = Math.floor(last / rowBytes);
    if (y0 === y1) {
      return [across * (rel % rowBytes), y0,
        across * (last % rowBytes) + across - across * (rel % rowBytes), 1];
    }
    return [0, y0, width, y1 - y0 + 1];
  }

  // The page the planes show: picked by hand, else the one drawn, else the hidden one.
  function planesPage(state) {
    if (planePage.value !== 'follow') return Number(planePage.value);
    if (state.drawnPage >= 0) return state.drawnPage;
    const shown = api.shownPage();
    return shown >= 0 ? 1 - shown : 0;
  }

  function drawPages(state) {
    const shown = api.shownPage();
    const replaying = view.replay !== null;
    const replayPage = replaying ? state.drawnPage : -1;
    for (const i of pageIndices) {
      paint(pageImages[i], pageCanvases[i], api.page(i, replaying), view.colours);
      setText(pageCaptions[i], words.memory.caption(layout, i, { graphics: view.graphics, shown,
        replay: view.replay, replayPage, spans: view.pass.spans }));
      pageCanvases[i].closest('figure').classList.toggle('insp-shown', view.graphics && i === shown);
      const marked = replaying && view.span && view.span.page === i;
      setHidden(spanMarks[i], !marked);
      if (marked) placeBox(spanMarks[i], ...spanBox(view.span, i), width, height);
    }
  }
  function drawPlanes(state) {
    const page = planesPage(state);
    planesBox.style.setProperty('--across', planeZoom.value);
    planeCanvases.forEach((c, k) => {
      paint(planeImages[k], c, api.plane(page, k, view.replay !== null), view.colours);
      setText(planeCaptions[k], words.planes.caption(layout, k, page));
    });
    markPointed(page);
  }

  // ---- Pointing.
  function describe(page, x, y) {
    const replaying = view.replay !== null;
    setText(pointer, api.pixel(page, x, y, replaying));
    const o = api.owner(page, x, y, replaying);
    setText(owner, words.owner(layout, o, page, replaying));
    if (o.face !== undefined && o.face >= 0) actions.markFace(o.face);
    pointed = { page, x, y };
    for (const i of pageIndices) {
      setHidden(pixelMarks[i], i !== page);
      if (i === page) placeBox(pixelMarks[i], x, y, 1, 1, width, height);
    }
    markPointed(planesPage(api.state()));
  }
  function markPointed(page) {
    planeMarks.forEach((mark, k) => {
      const on = pointed !== null && pointed.page === page;
      setHidden(mark, !on);
      if (on) {
        placeBox(mark, Math.floor(pointed.x / layout.planes), pointed.y, 1, 1, rowBytes, height);
      }
      mark.classList.toggle('insp-pixel-plane', on && pointed.x % layout.planes === k);
    });
  }
  // Arrow keys on a focused page move the pixel named (Shift: eight at a time).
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
  const pointAtCanvas = event => {
    if (!view.open || !view.graphics) return;
    const shown = api.shownPage();
    if (shown < 0) return;
    const [x, y] = cellAt(demo.canvas, event, width, height);
    describe(shown, x, y);
  };
  // A mouse names the pixel it moves over; a finger or a pen the one it touches.
  demo.canvas.addEventListener('mousemove', pointAtCanvas);
  demo.canvas.addEventListener('pointerdown', pointAtCanvas);
  pageCanvases.forEach((c, i) => {
    const point = event => {
      if (!view.open) return;
      const [x, y] = cellAt(c, event, width, height);
      describe(i, x, y);
    };
    c.addEventListener('pointermove', point);
    c.addEventListener('pointerdown', point);
    c.addEventListener('focus', () => { if (!pointed || pointed.page !== i) describe(i, 0, 0); });
  });
  planeCanvases.forEach((c, k) => {
    const point = event => {
      if (!view.open) return;
      const [col, y] = cellAt(c, event, rowBytes, height);
      describe(planesPage(api.state()), layout.planes * col + k, y);
    };
    c.addEventListener('pointermove', point);
    c.addEventListener('pointerdown', point);
  });
  planePage.addEventListener('change', actions.redraw);
  planeZoom.addEventListener('change', actions.redraw);

  function showFace() {
    const s = actions.solid();
    const on = s.workedOut && s.inTrace && view.face >= 0;
    for (const mark of faceMarks) {
      mark.style.display = on ? '' : 'none';
      if (on) mark.firstChild.setAttribute('points', facePoints(s.faces[view.face]));
    }
  }

  return {
    pagesSection, planesSection, pointer, owner, drawPages, drawPlanes, movePointer, showFace,
    planesPage: () => planesPage(api.state()),
    pageCanvas: i => pageCanvases[i],
    planeCanvas: k => planeCanvases[k],
  };
}
