// The register table (read from the machine now) and the pass's counts.
import { el, fillTable, section } from './inspector_dom.js';
import * as words from './inspector_words.js';

export function createRegisters({ api }) {
  const body = el('tbody');
  const node = section(words.registers.title, words.registers.about,
    el('table', { className: 'insp-table', id: 'insp-registers' },
      el('thead', {}, el('tr', {}, ...words.registers.columns.map(t =>
        el('th', { textContent: t, attrs: { scope: 'col' } })))),
      body));
  const draw = () => fillTable(body, api.registers().map(r =>
    [r.name, r.where, r.shown, r.bits, r.meaning]));
  return { node, draw };
}

export function createCounts({ view }) {
  const body = el('tbody');
  const node = section(words.counts.title, words.counts.about,
    el('table', { className: 'insp-table', id: 'insp-pass' }, body));
  // Counts stay numbers until they are written.
  const draw = () => fillTable(body, view.pass.complete ?
    words.counts.rows(view.pass).map(([label, n]) => [label, words.number(n)]) : []);
  return { node, draw };
}
