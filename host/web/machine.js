// The demo's machine as the page's scripts see it (and tests, as window.demo): its controls, its
// state read from the C++ side each time it is asked for, and the events `start`, `frame`,
// `pause`, `state` (any other change of state(): a resume, a run to a frame begun) and `end`. Frames are named by their flip (the capture tool's frame index); time is
// in dot clocks of 25.175 MHz.
import { createMachine, states } from './bridge.js';

const machine = createMachine();
let loaded = false;
let canvas = null;
let image = null;         // the ImageData over the machine's picture, made at the first draw
let pauseAt = null;       // the frame the first run runs to, then pauses
let firstRun = true;
let consoleLines = [];
let pauseWaiters = [];    // runTo's, resolved with the frame shown when the machine stands
let startAgain = null;    // resolves the host's wait for another run
let againAsked = false;
let resolveReady;
let resolveStarted;

function emit(type, detail) {
  demo.dispatchEvent(new CustomEvent(type, { detail }));
}

function settle() {
  const waiters = pauseWaiters;
  pauseWaiters = [];
  waiters.forEach(resolve => resolve(demo.flips()));
}

function textRows() {
  const rows = [];
  for (let row = 0; row < machine.textRows(); ++row) rows.push(machine.string(machine.textRow(row)));
  return rows;
}

// What the C++ side calls (bridge.js lists them).
const page = {
  runStart() {
    loaded = true;
    consoleLines = [];
    resolveReady();
    emit('start', {});
    if (firstRun) {
      firstRun = false;
      if (pauseAt !== null) demo.runTo(pauseAt).then(() => resolveStarted());
      else resolveStarted();
    }
  },
  frame() {
    emit('frame', demo.lastFrame());
  },
  draw() {
    if (image === null) {
      image = new ImageData(machine.pictureBytes(canvas.width, canvas.height), canvas.width);
    }
    canvas.getContext('2d', { alpha: false }).putImageData(image, 0, 0);
  },
  paused() {
    settle();
    emit('pause', { flip: demo.flips() });
  },
  stateChanged() {
    emit('state', { state: demo.state() });
  },
  consoleLine(line) {
    consoleLines.push(line);
    console.log(line);
  },
  textScreen() {
    settle();
    emit('end', { text: demo.text(), console: consoleLines.slice(), rows: textRows(),
      cursorRow: machine.cursorRow(), cursorCol: machine.cursorCol() });
  },
  // The host waits on this after each run.
  waitRunAgain() {
    return new Promise(resolve => {
      if (againAsked) {
        againAsked = false;
        resolve();
      } else {
        startAgain = resolve;
      }
    });
  },
};

export const demo = Object.assign(new EventTarget(), {
  // Resolves when the first run starts; `started` once it also stands at the frame of start().
  ready: new Promise(resolve => { resolveReady = resolve; }),
  started: new Promise(resolve => { resolveStarted = resolve; }),
  canvas: null,
  module: null,           // the emscripten module, for the inspector's exports and the memory
  // 'loading', then 'running', 'paused', 'fast' (on the virtual clock, towards runTo's frame)
  // or 'ended'.
  state: () => (loaded ? states[machine.state()] : 'loading'),
  flips: () => machine.flip(),
  // The last frame handed out in this run, or null: { flip, number (its retrace count), time,
  // flipped (it showed another page than the frame before) }.
  lastFrame() {
    const number = machine.frameNumber();
    if (number < 0) return null;
    return { flip: machine.flip(), number, time: machine.frameTime(),
      flipped: machine.frameFlipped() !== 0 };
  },
  // The flip the canvas shows (a run to a frame draws only now and then), -1 before any.
  drawnFlip: () => machine.drawnFlip(),
  // The frame that a run to a frame is going to.
  target: () => machine.target(),
  // Displayed frames a second at the adapter's clock and rate 1.
  frameRate: () => machine.frameRate(),
  time: () => machine.time(),
  rate: () => machine.rate(),
  pause() { machine.pause(); },
  resume() { machine.resume(); },
  // 1 is real time; 1/2 and 1/10 slow motion. While paused it applies on resume.
  setRate(rate) { machine.setRate(rate); },
  // Runs as fast as the browser allows until displayed frame k, then pauses there. Resolves
  // with the frame then shown (the demo's end also resolves it).
  runTo(k) {
    return new Promise(resolve => {
      if (demo.state() === 'ended') {
        resolve(demo.flips());
        return;
      }
      pauseWaiters.push(resolve);
      machine.runTo(k);
    });
  },
  // One pass: to the next displayed frame, then paused.
  step() { return demo.runTo(demo.flips() + 1); },
  // A key press, named by its USB HID usage, with modifier bits (keys.js); the BIOS code
  // buffered, or -1 for a modifier alone.
  pressKey: (usage, modifiers) => machine.pressKey(usage, modifiers),
  isModifier: usage => machine.isModifier(usage) !== 0,
  // What a tap on the picture presses: the key the hosts press to end a run.
  pressStopKey: () => machine.pressStopKey(),
  // The code waiting in the keyboard buffer (the demo only peeks), 0 when none.
  keyWaiting: () => machine.keyWaiting(),
  // After the end: the text screen as rows joined by '\n' (null before), and the console's lines.
  text: () => (demo.state() === 'ended' ? textRows().join('\n') : null),
  console: () => consoleLines.slice(),
  // Starts the demo again after its end (also from a listener of the 'end' event).
  runAgain() {
    if (demo.state() !== 'ended') return;
    if (startAgain) {
      const start = startAgain;
      startAgain = null;
      start();
    } else {
      againAsked = true;
    }
  },
});

// Loads the machine and starts it, drawing into `target` (a 320x200 canvas), once `before` has
// resolved (what must be ready for the first run's start event); the first run runs to frame
// `pause` and stands there when it is not null. Rejects with bridge.js's LoadError.
export async function start(target, { pause = null, before = null } = {}) {
  canvas = target;
  demo.canvas = target;
  pauseAt = pause;
  demo.module = machine.module;
  await before;
  await machine.load(page);
}
