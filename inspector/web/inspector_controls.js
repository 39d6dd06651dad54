// The panel's pinned rows (pause, step, speed; the span replay) and its status lines: what the
// machine is doing, the text mode after the end, the replay's span, and the text screen.
import { button, el, setHidden, setText } from './inspector_dom.js';
import * as words from './inspector_words.js';

export function createControls({ demo, layout, view, actions }) {
  const named = ([label, name, key], onClick) => button(label, name, onClick, key);
  const pauseButton = named(words.controls.pause, () => actions.togglePause());
  const stepButton = named(words.controls.step, () => actions.stepPass());
  const rates = words.controls.rates;
  const rateButtons = rates.map(([rate, label, said, key]) => {
    const b = button(label, words.controls.rateName(label, said), () => actions.setRate(rate), key);
    b.className = 'insp-rate';
    return b;
  });
  const spanButtons = [
    named(words.controls.firstSpan, () => actions.showSpans(0)),
    named(words.controls.previousSpan, () => actions.showSpans(actions.spanShown() - 1)),
    named(words.controls.nextSpan, () => actions.showSpans(actions.spanShown() + 1)),
    named(words.controls.lastSpan, () => actions.showSpans(Infinity)),
    named(words.controls.previousFace, () => actions.stepFace(-1)),
    named(words.controls.nextFace, () => actions.stepFace(1)),
  ];
  const spanSlider = el('input', { type: 'range', min: 0, max: 0, value: 0, id: 'insp-span',
    attrs: { 'aria-label': words.controls.spanSlider } });
  spanSlider.addEventListener('input', () => actions.showSpans(Number(spanSlider.value)));
  const spanCount = el('span', { className: 'insp-count', attrs: { 'aria-hidden': 'true' } });
  const label = text => el('span', { className: 'insp-label', textContent: text,
    attrs: { 'aria-hidden': 'true' } });

  const head = el('div', { className: 'insp-head' },
    el('div', { className: 'insp-buttons',
      attrs: { role: 'group', 'aria-label': words.controls.machineGroup } },
    pauseButton, stepButton, label(words.controls.speedLabel), ...rateButtons),
    el('div', { className: 'insp-buttons',
      attrs: { role: 'group', 'aria-label': words.controls.replayGroup } },
    label(words.controls.spanLabel), spanButtons[0], spanButtons[4], spanButtons[1], spanSlider,
    spanButtons[2], spanButtons[5], spanButtons[3], spanCount));

  // Announced.
  const status = el('p', { id: 'insp-status', attrs: { 'aria-live': 'polite' } });
  const spanText = el('p', { id: 'insp-span-text', attrs: { 'aria-live': 'polite' } });
  const modeNote = el('p', { id: 'insp-mode', className: 'insp-note', hidden: true,
    attrs: { 'aria-live': 'polite' } });
  // The text screen, named by a caption that only screen readers read (a <pre> takes no name).
  const textScreen = el('pre', { id: 'insp-text' });
  const textFigure = el('figure', { className: 'insp-text-screen', hidden: true },
    el('figcaption', { className: 'unseen', textContent: words.controls.textScreen }), textScreen);

  function draw() {
    const { pass, replay, span, graphics } = view;
    const s = demo.state();
    const rate = demo.rate();
    const ended = s === 'ended';
    const spans = pass && pass.complete ? pass.spans : 0;
    setText(pauseButton, s === 'paused' ? words.controls.resume : words.controls.pause[0]);
    for (const b of [pauseButton, stepButton, ...rateButtons]) b.disabled = ended;
    rateButtons.forEach((b, i) => {
      b.classList.toggle('insp-on', rates[i][0] === rate);
      setAttribute(b, 'aria-pressed', String(rates[i][0] === rate));
    });
    setText(status, words.status(s, rate, demo.flips()));
    const canReplay = s === 'paused' && pass && pass.complete && pass.replayable;
    for (const b of spanButtons) b.disabled = !canReplay;
    spanSlider.disabled = !canReplay;
    if (spanSlider.max !== String(spans)) spanSlider.max = spans;
    if (spanSlider.value !== String(actions.spanShown())) spanSlider.value = actions.spanShown();
    setAttribute(spanSlider, 'aria-valuetext', words.spanValue(replay, pass ? pass.spans : 0));
    setText(spanCount, pass && pass.complete && !ended ?
      words.spanCount(actions.spanShown(), pass.spans) : '');
    setText(spanText, words.spanLine({ ended, canReplay, paused: s === 'paused', replay,
      spans: pass ? pass.spans : 0, span }));
    setHidden(modeNote, graphics);
    setText(modeNote, graphics ? '' : words.textModeNote(layout));
    drawTextScreen();
  }

  // An attribute set only when it changes (a set restyles even with the same value).
  function setAttribute(node, name, value) {
    if (node.getAttribute(name) !== value) node.setAttribute(name, value);
  }

  // The text screen at the largest size at which its columns fit the panel (a monospace cell
  // is about 0.6 em wide).
  function drawTextScreen() {
    const rows = demo.text();
    setHidden(textFigure, view.graphics || rows === null);
    if (textFigure.hidden) return;
    setText(textScreen, rows);
    const columns = rows.split('\n')[0].length || 80;
    const room = textScreen.clientWidth - 8;
    textScreen.style.fontSize = `${Math.max(6, Math.floor(10 * room / (columns * 0.61)) / 10)}px`;
  }

  return { head, lines: [status, modeNote, spanText], textScreen: textFigure, draw };
}
