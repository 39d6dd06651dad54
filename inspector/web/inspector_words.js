// Every sentence the inspector panel says itself (the sentences about the machine's state, its
// registers, spans, program and times come from the C++ core through bridge.js). Figures come
// from numbers: the layout's (inspector_layout) and the pass's, formatted here for display only.

export const number = n => n.toLocaleString('en');
const frameDots = layout => layout.dotsPerLine * layout.linesPerFrame;
const frameMs = layout => (1000 * frameDots(layout) / layout.dotClockHz).toFixed(2);

export const pageName = (layout, i) => `page ${layout.pages[i].hex}`;

export const controls = {
  pause: ['Pause', 'Pause or resume the machine', 'P'],
  resume: 'Resume',
  step: ['Step pass', 'Step pass: run one pass to the next displayed frame, then pause', 'S'],
  // [rate, label, words, key]
  rates: [[1, '1', 'full speed', '1'], [1 / 2, '1/2', 'half speed', '2'],
    [1 / 10, '1/10', 'a tenth of the speed', '0']],
  // The spoken name begins with the button's own text.
  rateName: (label, words) => `${label}: run at ${words}`,
  firstSpan: ['|<', 'Replay: the memory at the start of the last pass', 'Home'],
  previousSpan: ['<', 'Replay: one span back', 'Left'],
  nextSpan: ['>', 'Replay: one span on', 'Right'],
  lastSpan: ['>|', 'Replay: the memory as the last pass left it', 'End'],
  spanSlider: 'Spans of the last pass replayed',
  machineGroup: 'Machine',
  replayGroup: 'Replay of the last pass',
  speedLabel: 'speed',
  spanLabel: 'span',
  panel: 'Inspector',
  textScreen: 'The text screen',
};

// ---- Status lines.
export function status(state, rate, flips) {
  if (state === 'ended') return 'The demo has ended.';
  const rateText = rate === 1 ? 'full speed' : `1/${Math.round(1 / rate)} speed`;
  return `Frame ${flips}: ` +
    (state === 'paused' ? `paused (${rateText} on resume).` : `running at ${rateText}.`);
}

// The replay's line: `replay` spans shown (null: all, the page as shown), of `spans`.
export function spanLine({ ended, canReplay, paused, replay, spans, span }) {
  if (ended) {
    return 'The demo has ended: the span replay is for a machine paused in the graphics mode.';
  }
  if (!canReplay) {
    return paused ? 'No whole pass recorded yet (recording begins at the first frame after the ' +
      'panel opened): step a pass.' : 'Pause to step through the last pass span by span.';
  }
  if (replay === null) return `All ${spans} spans of the last pass: the page as it was shown.`;
  if (replay === 0) return `Span 0 of ${spans}: the memory as it stood when the pass began.`;
  return `Span ${replay} of ${spans}: ${span ? span.words : ''}.`;
}
export const spanValue = (replay, spans) =>
  (replay === null ? `all ${spans} spans, the page as it was shown` : `after span ${replay}`);
export const spanCount = (shown, spans) => `${shown} / ${spans}`;

export const textModeNote = layout => `The machine is in text mode (BIOS mode ${layout.textMode}): ` +
  'the pages and planes below are what the graphics mode left in video memory, and the display ' +
  'no longer shows them.';

// ---- Video memory and planes.
export const memory = {
  title: 'Video memory',
  about: layout => `Both pages of the ${layout.vramBytes / 1024} KiB video memory, as the display ` +
    'would show them: one is shown (the start address latched at the last retrace) while the ' +
    'next picture is drawn into the other.',
  why: layout => ['Why ' + layout.pages[1].hex + ' apart?', `A page needs ` +
    `${number(layout.pageBytes)} byte positions (${layout.height} rows of ${layout.rowBytes}); ` +
    `${layout.pages[1].hex} (${number(layout.pageOffsets[1] - layout.pageOffsets[0])}) is the ` +
    'next round number, so the start address\'s high byte alone, ' +
    `${layout.pages[0].high} or ${layout.pages[1].high}, picks the page.`],
  pageLabel: (layout, i) => `${pageName(layout, i)} of video memory`,
  caption(layout, i, { graphics, shown, replay, replayPage, spans }) {
    const name = `${pageName(layout, i)} (${layout.pages[i].address})`;
    if (!graphics) return name + ': what the graphics mode left; text mode shows neither';
    return name + (i === shown ? ': shown' : ': hidden, being drawn') +
      (replay !== null && i === replayPage ? ` (replay: after span ${replay} of ${spans})` : '');
  },
  pointerHint: 'Point at a picture to name a pixel.',
};
export const planes = {
  title: 'Planes',
  about: layout => `In this unchained mode pixel <i>x</i> of a row lives in plane <i>x</i> mod ` +
    `${layout.planes} at byte <i>x</i>/${layout.planes} of the row: each plane holds every ` +
    'fourth column.',
  why: layout => [`Why ${layout.rowBytes} bytes a row?`, `${layout.width} pixels, four to a ` +
    'byte position (one in each plane): one store with all four planes enabled sets four ' +
    'pixels at once.'],
  label: k => `Plane ${k}`,
  follow: 'the page the pass drew',
  // [planes across, words]
  zooms: [['4', '1x: four to a row'], ['2', '2x: two to a row'], ['1', '4x: one to a row']],
  pageField: 'Planes of',
  zoomField: 'zoom',
  caption: (layout, k, page) => `plane ${k} of ${pageName(layout, page)}: x = ` +
    `${layout.planes}c + ${k}`,
};

// ---- Time.
export const time = {
  title: 'Time',
  about: layout => `A frame is ${layout.linesPerFrame} lines of ${layout.dotsPerLine} dot ` +
    `clocks, ${frameMs(layout)} ms; in the retrace (lines ${layout.retraceStartLine} and ` +
    `${layout.retraceStartLine + layout.retraceLines - 1}) the display latches the start ` +
    'address. The orange bar is when the last pass drew.',
  why: ['Why draw to the hidden page?', 'The display shows one page while the pass draws the ' +
    'other, and the two swap at the retrace: no half-drawn picture is ever seen, and a pass may ' +
    'take up to a whole frame (one that took longer would show its page a frame late).'],
  hostLabel: 'The last pass in the frame, on this browser\'s clock',
  dosLabel: 'The same pass in the frame, on a PC at DOSBox\'s default speed',
  retrace: 'retrace',
  host: pass => (pass.complete ? pass.hostTime.words : 'No pass recorded yet.'),
  dos: pass => (pass.complete ? pass.dosTime.words : ''),
};

// ---- The program.
export const program = {
  title: 'The last pass as a program',
  about: layout => 'What the machine did between two displayed frames, in order, as a DOS ' +
    'programmer writes it: port writes (<code>out</code>), stores into the window at segment ' +
    `${layout.segmentHex}h (<code>mov</code>) and block fills. Each span is one Map Mask ` +
    'setting and the stores after it; choosing a line replays the pass up to the end of its span.',
  list: 'The last pass as a program, grouped by span',
  note(layout, pass) {
    if (!pass.complete) return 'No pass recorded yet: the recording starts at the next displayed frame.';
    return `Drawn while frame ${pass.beginFrame} was shown, into ` +
      `${pass.page >= 0 ? pageName(layout, pass.page) : 'no page'}; shown from frame ` +
      `${pass.endFrame}. ${number(pass.events)} operations in ${pass.spans} spans.` +
      (pass.replayable ? '' : ' It set a video mode, so it cannot be replayed.');
  },
  comment: text => '; ' + text,
};

// ---- Tables and the palette.
export const registers = {
  title: 'Registers',
  about: 'The adapter\'s registers that make this mode, read from the machine now.',
  columns: ['register', 'port', 'value', 'bits', 'meaning'],
};
export const counts = {
  title: 'Counts',
  about: 'The last pass\'s operations, counted.',
  // [label, count] of a pass, counts as numbers.
  rows: pass => [
    ...pass.portWrites.map(w => [`port writes: ${w.name}`, w.count]),
    ['port reads (Input Status 1 polls and others)', pass.portReads],
    ['byte stores', pass.byteStores], ['word stores', pass.wordStores],
    ['block fills', pass.blockFills], ['bytes written (window offsets)', pass.bytesWritten],
    ['plane bytes written (times the planes enabled)', pass.planeBytesWritten],
    ['spans', pass.spans], ['operations', pass.events]],
};
export const palette = {
  title: 'Palette',
  about: layout => {
    const side = Math.sqrt(layout.dacEntries);
    return `The DAC's ${layout.dacEntries} entries, row <i>r</i> holding entries ${side}<i>r</i> ` +
      `to ${side}<i>r</i> + ${side - 1}: every byte of video memory is an index into this table ` +
      'of 6-bit red, green and blue levels.';
  },
  label: layout => `The ${layout.dacEntries} palette entries`,
  hint: 'Point at an entry.',
};
