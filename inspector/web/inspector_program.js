// The last pass as a program: a list that makes rows only for the lines in view, grouped by
// span, the span replayed marked; choosing a line replays the pass to its span.
import { el, section, setText } from './inspector_dom.js';
import * as words from './inspector_words.js';

const lineHeight = 18;  // px, as the style sheet sets it

export function createProgram({ api, layout, view, actions }) {
  const box = el('div', { id: 'insp-program', tabIndex: 0,
    attrs: { role: 'list', 'aria-label': words.program.list } });
  const inner = el('div', { className: 'insp-program-inner' });
  box.append(inner);
  const note = el('p', { className: 'insp-note' });
  const node = section(words.program.title, words.program.about(layout), note, box);

  let scrollToSpan = false;  // the next draw brings the replayed span into view
  let total = 0;
  let rows = new Map();      // line index -> row node in view
  let madeFor = null;        // the pass (its end time) the rows were filled for
  let marked = -1;           // the group marked
  const pool = [];           // rows out of view, to be refilled rather than made anew
  // The list's scroll position and height as its events tell them: a draw reads no layout.
  let scrollTop = 0;
  let height = 0;
  new ResizeObserver(([entry]) => {
    height = entry.contentRect.height;
    if (view.open && view.pass) fill(marked);
  }).observe(box);

  function draw() {
    const { pass, replay } = view;
    const key = pass.complete ? `${pass.endTime}` : null;
    let refill = false;
    if (key !== madeFor) {
      // Another pass: its lines go into the rows in place (a line that reads as before
      // changes nothing on the page).
      madeFor = key;
      refill = true;
      total = key === null ? 0 : pass.events;
      setStyle(inner, 'height', `${total * lineHeight}px`);
      marked = -1;
    }
    setText(note, words.program.note(layout, pass));
    const group = replay === null ? -1 : replay;
    if (scrollToSpan && group >= 0 && pass.complete) {
      scrollToSpan = false;
      const s = group === 0 ? null : api.span(group);
      const top = (s && s.begin !== undefined ? s.begin : 0) * lineHeight;
      const bottom = (s && s.end !== undefined ? s.end : 1) * lineHeight;
      if (top < scrollTop || bottom > scrollTop + height) {
        scrollTop = Math.max(0, top - lineHeight * 2);
        box.scrollTop = scrollTop;
      }
    }
    fill(group, refill);
  }

  const setStyle = (node, name, value) => { if (node.style[name] !== value) node.style[name] = value; };
  const setData = (node, name, value) => { if (node.dataset[name] !== value) node.dataset[name] = value; };
  function rowElement() {
    const row = pool.pop();
    if (row) return row;
    const made = el('div', { className: 'insp-line', attrs: { role: 'listitem' } },
      el('span', { className: 'insp-gutter' }), el('code'), el('span', { className: 'insp-comment' }));
    inner.append(made);
    return made;
  }
  // The rows in view, and a few around; `refill`: all of them from another pass.
  function fill(group, refill = false) {
    const first = Math.max(0, Math.floor(scrollTop / lineHeight) - 10);
    const count = Math.ceil((height || 300) / lineHeight) + 20;
    const last = Math.min(total, first + count);
    for (const [i, row] of rows) {
      if (i < first || i >= last) {
        row.hidden = true;
        pool.push(row);
        rows.delete(i);
      }
    }
    let from = first;
    let to = last;
    if (!refill) {
      while (from < last && rows.has(from)) ++from;
      while (to > from && rows.has(to - 1)) --to;
    }
    if (from < to) {
      api.program(from, to - from).lines.forEach((line, n) => {
        const i = from + n;
        if (rows.has(i) && !refill) return;
        const row = rows.get(i) || rowElement();
        const [gutter, code, comment] = row.children;
        setText(gutter, line.span > 0 && line.span <= view.pass.spans ? String(line.span) : '');
        setText(code, line.code);
        setText(comment, words.program.comment(line.comment) +
          (line.opens && line.face !== undefined ? ` (${words.spanFace(line)})` : ''));
        setData(row, 'span', String(line.span));
        setData(row, 'face', line.face !== undefined ? String(line.face) : '');
        setData(row, 'line', String(i));
        setStyle(row, 'top', `${i * lineHeight}px`);
        row.classList.toggle('insp-odd', line.span % 2 === 1);
        row.hidden = false;
        rows.set(i, row);
      });
    }
    for (const row of rows.values()) {
      row.classList.toggle('insp-current', Number(row.dataset.span) === group);
    }
    marked = group;
    showFace();
  }
  // The lines of the spans of the face marked.
  function showFace() {
    const face = String(view.face);
    for (const row of rows.values()) row.classList.toggle('insp-face', row.dataset.face === face);
  }
  box.addEventListener('scroll', () => {
    scrollTop = box.scrollTop;
    if (view.open && view.pass) fill(marked);
  });
  box.addEventListener('click', event => {
    const row = event.target.closest('.insp-line');
    if (!row || !view.pass) return;
    actions.showSpans(Math.min(view.pass.spans, Number(row.dataset.span)));
  });

  return { node, box, draw, showFace, followSpan: () => { scrollToSpan = true; } };
}
