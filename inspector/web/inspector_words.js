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
  previousFace: ['<<', 'Replay: back to the end of the face before', 'Shift+Left'],
  nextFace: ['>>', 'Replay: on to the end of the next face drawn', 'Shift+Right'],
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
  return `Span ${replay} of ${spans}: ${span ? span.words : ''}` +
    (span && span.face !== undefined ? `; ${spanFace(span)}.` : '.');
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

// ---- The solid.
const triple = v => `(${v.join(', ')})`;
// A 16.16 value as the fraction it stands for.
const fraction = (v, digits = 5) => (v / 65536).toFixed(digits);
export const solid = {
  title: 'The solid',
  about: 'The same pass worked out again by the demo\'s own geometry code, on its angles: the ' +
    'twelve vertices turned about <i>z</i>, <i>y</i> and <i>x</i> by whole degrees from the ' +
    'sine and cosine tables, the twenty faces with their normals and shades, and the spans ' +
    'each drawn face\'s triangle made. Point at the picture, a page or a row of the faces to ' +
    'mark a face.',
  // Why the section is empty.
  none({ graphics, complete }) {
    if (!graphics) {
      return 'The demo has ended: the machine is in text mode, and no solid is drawn any more.';
    }
    if (!complete) {
      return 'No pass recorded yet (recording begins at the first frame after the panel ' +
        'opened): step a pass to see the solid it drew.';
    }
    return 'The last pass did not draw the solid (it stored nothing, or nothing of a frame of ' +
      'the demo\'s): step a pass to see the solid it draws.';
  },
  note: (layout, s) => `Pass ${number(s.pass)}, drawn into ${pageName(layout, s.page)}: ` +
    `angles x ${s.angles[0]}°, y ${s.angles[1]}°, z ${s.angles[2]}° (each pass adds ` +
    `${s.steps[0]}°, ${s.steps[1]}° and ${s.steps[2]}°, wrapped into 0 to 359); ` +
    `${s.drawn} of the ${s.faces.length} faces face the viewer and are drawn, around the ` +
    `centre (${s.centre.join(', ')}).`,
  anglesCaption: 'The rotations, in the order they turn each vertex',
  angleColumns: ['about', 'angle', 'sine entry (16.16)', 'cosine entry (16.16)'],
  axes: ['z', 'y', 'x'],
  entry: v => `${v.hex} = ${number(v.value)}/65536 ≈ ${fraction(v.value)}`,
  aspect: s => `Then y × ${s.aspectHex} >> 16: ${number(s.aspect)}/65536 ≈ ` +
    `${fraction(s.aspect)}, 5/6 with the fraction dropped; a negative y floors, so −1 stays −1.`,
  pictureLabel: 'The solid of the last pass: the drawn faces in their colours, the faces turned ' +
    'away as dashed outlines, each with its number',
  pictureCaption: 'Drawn faces in the colours their spans stored; dashed: the faces turned away, ' +
    'behind.',
  vertexCaption: 'The twelve vertices, 16-bit: the model position, turned about z, then y, ' +
    'then x, and the view position, whose y the aspect scales (x right, y down, z toward the ' +
    'viewer)',
  vertexColumns: ['vertex', 'model x, y, z', 'about z', 'then y', 'then x', 'view: y × 5/6'],
  faceCaption: 'The twenty faces: e1 = b − a, e2 = c − a, the normal e1 × e2, its length by ' +
    'isqrt32, and the unit normal in 16.16',
  faceColumns: ['face', 'corners a, b, c', 'e1', 'e2', 'e1 × e2', 'squares', 'length',
    'unit normal', 'drawn', 'shade', 'colour', 'rows'],
  faceRow: f => [String(f.index), f.corners.join(', '), triple(f.e1), triple(f.e2),
    triple(f.cross), number(f.squares), number(f.length), triple(f.normal),
    f.drawn ? 'drawn' : 'turned away', String(f.shade), f.drawn ? String(f.colour) : '–',
    f.drawn ? String(f.rows) : '–'],
  faceName: f => `face ${f}`,
  // The marked face, step by step.
  worked(f, band) {
    const n = f.normal;
    const steps = [
      `Face ${f.index}: corners a, b, c are vertices ${f.corners.join(', ')}: ` +
        `${triple(f.a)}, ${triple(f.b)}, ${triple(f.c)}.`,
      `e1 = b − a = ${triple(f.e1)}; e2 = c − a = ${triple(f.e2)}; the normal e1 × e2 = ` +
        `${triple(f.cross)}.`,
      `Its squares sum to ${number(f.squares)}, and isqrt32 of that is ${number(f.length)}; ` +
        `each component × 65536 / ${number(f.length)} gives the unit normal ${triple(n)}, ` +
        `≈ (${n.map(v => fraction(v, 3)).join(', ')}).`,
    ];
    if (f.drawn) {
      steps.push(`z ${number(n[2])} is above 0: the face looks at the viewer. Shade ` +
        `((${number(n[2])} << 6) − 1) >> 16 = ${f.shade}; colour ${band} × 64 + ${f.shade} = ` +
        `${f.colour}. Its triangle is ${f.rows} rows, ${f.spans} spans of the pass ` +
        `(${number(f.firstSpan + 1)} to ${number(f.firstSpan + f.spans)}).`);
    } else {
      steps.push(`z ${number(n[2])} is not above 0: the face looks away and is not drawn ` +
        `(its shade would be ${f.shade}).`);
    }
    return steps.join(' ');
  },
  pick: 'Point at a face or choose a row to work it through.',
  // The span replayed, when a face drew it.
  replayed: (span, spans) => `Replay, span ${number(span.number)} of ${number(spans)}: ` +
    spanFace(span) + '.',
  whys: [
    ['Why 16.16?', 'A sine or cosine is a fraction, and the program uses no floating point (a ' +
      '386 has none without its coprocessor): stored times 65536, an entry times a coordinate ' +
      'fits a 32-bit register, and a shift right by 16 leaves whole pixels.'],
    ['Why is y multiplied by 0D555h?', 'The 320x200 mode\'s pixels are taller than wide (the ' +
      'picture is shown at 4:3), so a round solid needs 5/6 as many rows as columns: 0D555h ' +
      'is 5/6 in 16.16.'],
    ['Why is a face whose normal points away not drawn?', 'The solid is closed and convex: a ' +
      'face turned away is hidden behind the faces that look at the viewer, so skipping it ' +
      'saves its spans, and no sorting by depth is needed.'],
    ['Why is the shade taken from the normal\'s z?', 'The light comes from the viewer: the ' +
      'more directly a face looks at it, the nearer the unit normal\'s z is to 1.0, and ' +
      '64 × z picks one of the ramp\'s 64 blues.'],
    ['Why is a triangle split at its middle corner?', 'Above the middle corner\'s row the ' +
      'left and right ends of each row follow two edges, below it another pair: split ' +
      'there, each part is two straight edges stepped by a fixed 16.16 slope per row.'],
  ],
};
// "face 7, row 12 of 57: y 80, columns 160 to 224" for a span a face drew.
export const spanFace = s => `face ${s.face}, row ${s.row} of ${s.rows}: y ${s.y}, columns ` +
  `${s.left} to ${s.right}`;
// Who stored a pixel, from inspector_owner.
export function owner(layout, o, page, replaying) {
  if (o.page < 0) return '';
  if (page !== o.page) {
    return `Drawn by an earlier pass: the inspector holds only the last, which drew ` +
      `${pageName(layout, o.page)}.`;
  }
  const when = replaying ? 'by the spans replayed' : 'in the last pass';
  if (o.face >= 0) return `Stored last by face ${o.face} ${when}.`;
  if (o.band > 0) return `Background band ${o.band}, stored ${when}.`;
  return replaying ? 'Not stored yet by the spans replayed: the page as the pass found it.' :
    'Not stored by the last pass.';
}
