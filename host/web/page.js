// The page around the demo: scales the 320x200 canvas to 4:3 with whole-number steps, gives the
// PC the keys and taps meant for it (and the browser the rest), says what the machine is doing
// (paused, on the way to a frame, too slow for its clock, ended, failed), keeps the address
// naming the frame while paused, copies the link, saves the picture, loads the inspector when
// it is first opened, and offers the demo's controls to other scripts as window.demo.
import { LoadError } from './bridge.js';
import { demo, start } from './machine.js';
import { modifierBits, usages } from './keys.js';
import { formatOptions, options } from './options.js';

const byId = id => document.getElementById(id);
const layoutBox = byId('layout');
const stage = byId('stage');
const canvas = byId('screen');
const textScreen = byId('text-screen');
const badge = byId('badge');
const badgeText = byId('badge-text');
const badgeButton = byId('badge-button');
const failure = byId('failure');
const side = byId('side');
const hint = byId('hint');
const message = byId('message');
const inspectorButton = byId('inspect-toggle');
const againButton = byId('again');
const endButton = byId('end');
const loading = byId('loading');
const bar = byId('bar');
const statusLine = byId('status');
const copyButton = byId('copy-link');
const saveButton = byId('save-picture');
const fullscreenButton = byId('fullscreen');

// The picture is 4:3 whatever the canvas's pixel count (320x200: pixels 5 wide by 6 high).
const aspectWidth = 4;
const aspectHeight = 3;
// Below the picture on a narrow screen, the inspector leaves the picture at most this share of
// the window's height (at 1024x768, room for 640x480).
const pictureShareAboveSide = 0.65;

window.demo = demo;

const number = n => n.toLocaleString('en');

// ---- Layout: the largest whole multiple of 320x240 device pixels that fits, centred; a
// smaller stage gets the 4:3 box that fits. On a narrow screen with the inspector below, the
// stage is as high as the picture that fits the width.
const inColumn = () => getComputedStyle(layoutBox).flexDirection === 'column';
function pictureBox(width, height) {
  const ratio = window.devicePixelRatio || 1;
  const unitWidth = canvas.width;
  const unitHeight = canvas.width * aspectHeight / aspectWidth;
  const scale = Math.floor(Math.min(width * ratio / unitWidth, height * ratio / unitHeight));
  if (scale >= 1) return [unitWidth * scale / ratio, unitHeight * scale / ratio];
  const boxWidth = Math.min(width, height * aspectWidth / aspectHeight);
  return [boxWidth, boxWidth * aspectHeight / aspectWidth];
}
// In a column the hint is for screen readers only while loading (the stage says so), running
// and under the inspector (the footer is pinned). It starts so: no layout shift.
function placeHint() {
  hint.classList.toggle('unseen', inColumn() &&
    (['loading', 'running'].includes(demo.state()) || inspectorShown));
}
// The badge sits just above the picture where there is room, else in the footer: it never
// covers the picture.
function placeBadge() {
  if (badge.hidden) return;
  const margin = 6;
  const hadFocus = badge.contains(document.activeElement);
  if (badge.parentElement !== stage) stage.append(badge);
  badge.style.left = '0px';  // measured at its own width
  const above = canvas.offsetTop;
  const fits = badge.offsetHeight + 2 * margin <= above;
  if (fits) {
    const left = Math.min(canvas.offsetLeft, stage.clientWidth - badge.offsetWidth - margin);
    badge.style.left = `${Math.max(left, margin)}px`;
    badge.style.top = `${above - badge.offsetHeight - margin}px`;
  } else {
    bar.insertBefore(badge, statusLine);
  }
  if (hadFocus && !badge.contains(document.activeElement)) badgeButton.focus({ preventScroll: true });
}
function layout() {
  let width = stage.clientWidth;
  let height = stage.clientHeight;
  if (inColumn() && inspectorShown && document.fullscreenElement !== stage) {
    height = Math.max(window.innerHeight * pictureShareAboveSide, 1);
    const [, boxHeight] = pictureBox(width, height);
    stage.style.height = boxHeight + 'px';
    height = boxHeight;
  } else {
    stage.style.height = '';
  }
  width = Math.max(width, 1);
  const [cssWidth, cssHeight] = pictureBox(width, Math.max(height, 1));
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = cssHeight + 'px';
  textScreen.style.width = cssWidth + 'px';
  textScreen.style.height = cssHeight + 'px';
  stage.dataset.laidOut = '';
  placeHint();
  placeBadge();
  layoutText(cssWidth, cssHeight);
}
new ResizeObserver(layout).observe(stage);
window.addEventListener('resize', layout);

// ---- What the page says: the machine's state (hint), and what just happened (message). A
// message leaves at a change of state once `keep(state)` is false, and with its run.
let messageTimer = null;
let messageKept = null;
let run = 0;
function say(text, { forSeconds = 0, keep = null } = {}) {
  clearTimeout(messageTimer);
  message.textContent = text;
  const saidInRun = run;
  messageKept = keep === null ? null : state => run === saidInRun && keep(state);
  if (forSeconds > 0) messageTimer = setTimeout(() => { message.textContent = ''; }, forSeconds * 1000);
}
function dropStaleMessage(state) {
  if (messageKept !== null && !messageKept(state)) say('');
}
demo.addEventListener('start', () => { ++run; });
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// Whether the page shows the inspector (the page decides; the panel only records and draws).
let inspectorShown = false;

// Paused at frame K the address reads #pause=K (#inspect&pause=K with the inspector open), on
// the way to a frame it names that frame, running it names no frame.
function showAddress() {
  const state = demo.state();
  const pause = state === 'paused' ? demo.flips() : state === 'fast' ? demo.target() : null;
  const fragment = formatOptions({ pause, inspect: inspectorShown });
  if (fragment !== location.hash) {
    history.replaceState(history.state, '', location.pathname + location.search + fragment);
  }
}

let progressQueued = false;
function showProgress() {
  progressQueued = false;
  if (demo.state() !== 'fast') return;
  const target = demo.target();
  const at = Math.max(demo.flips(), 0);
  setText(badgeText, `Running to frame ${number(target)}: ${number(at)} ` +
    `(${Math.floor(100 * at / Math.max(target, 1))} %)`);
}

function showState() {
  const state = demo.state();
  const flip = demo.flips();
  badge.hidden = state !== 'paused' && state !== 'fast';
  const ender = inspectorShown ? 'A key or End demo' : 'A key or a tap on the picture';
  if (state === 'loading') {
    setText(hint, 'Loading the demo\u2026');
  } else if (state === 'running') {
    setText(hint, `${ender} ends the demo, as a key does on the PC.`);
  } else if (state === 'paused') {
    setText(hint, `Paused at frame ${number(flip)}. ${ender} now ends the demo at the end of ` +
      'this pass.');
    setText(badgeText, `Paused at frame ${number(flip)}`);
    setText(badgeButton, 'Resume');
  } else if (state === 'fast') {
    setText(hint, `Running to frame ${number(demo.target())} as fast as this device can; a key ` +
      'or a tap on the picture stops it.');
    setText(badgeButton, 'Cancel');
    showProgress();
  } else {
    const printed = demo.console().join(' ');
    setText(hint, printed ? `The demo has ended and printed "${printed}".` : 'The demo has ended.');
  }
  document.body.dataset.state = state;
  loading.hidden = state !== 'loading';
  endButton.hidden = !inspectorShown || (state !== 'running' && state !== 'paused');
  dropStaleMessage(state);
  placeHint();
  placeBadge();
  saveButton.hidden = state === 'ended';  // the text screen is no picture to save
  saveButton.disabled = state === 'loading' || demo.drawnFlip() < 0;
  showAddress();
}
for (const type of ['start', 'pause', 'state', 'end']) demo.addEventListener(type, showState);
demo.addEventListener('frame', () => {
  if (saveButton.disabled && demo.drawnFlip() >= 0 && demo.state() !== 'ended') {
    saveButton.disabled = false;
  }
  if (!progressQueued && demo.state() === 'fast') {
    progressQueued = true;
    requestAnimationFrame(showProgress);
  }
});

// ---- Keys and taps for the PC.
// Keys with Ctrl, Alt or Meta, Tab, F1 to F10 and F12, keys the PC has no name for, and keys
// that compose text in an input method are the browser's (F11 is the page's fullscreen).
function browsersKey(event) {
  return event.ctrlKey || event.altKey || event.metaKey || event.isComposing || event.code === 'Tab' ||
    /^F([1-9]|10|12)$/.test(event.code) || !(event.code in usages);
}
// The PC has the keyboard while the picture or the page itself has the focus, never a control.
function pcHasFocus() {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement ||
    active === stage;
}

function stopRun(what) {
  const target = demo.target();
  demo.runTo(0).then(at => {  // a frame already shown: stands where it is
    say(`${what} stopped the run to frame ${number(target)} at frame ${number(at)}.`,
      { keep: state => state === 'paused' && demo.flips() === at });
  });
}
// What a key or a tap does to the PC: it waits in the keyboard buffer and ends the demo at the
// end of the pass. Paused, the pass runs on to that end at once, so the key is never left
// waiting unseen.
function pressFor(what, press) {
  const state = demo.state();
  if (state === 'fast') {
    stopRun(what);
    return true;
  }
  if (state !== 'running' && state !== 'paused') return false;
  if (press() < 0) return false;
  if (state === 'paused') {
    say(`${what} while paused: the demo runs on to the end of this pass and ends there, as ` +
      'on the PC.', { keep: () => true });
    demo.resume();
  }
  return true;
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else {
    stage.requestFullscreen().then(() => stage.focus()).catch(error => {
      say(`Fullscreen was refused: ${error.message}`, { forSeconds: 8 });
    });
  }
}
fullscreenButton.addEventListener('click', toggleFullscreen);
fullscreenButton.hidden = !document.fullscreenEnabled;  // (Safari on a phone has none)

window.addEventListener('keydown', event => {
  const enter = event.code === 'Enter' || event.code === 'NumpadEnter';
  if (event.code === 'F11' || (event.altKey && enter)) {
    if (document.fullscreenEnabled) {  // else the browser's own fullscreen
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
    }
    return;
  }
  if (!pcHasFocus() || browsersKey(event)) return;
  const usage = usages[event.code];
  if (demo.state() === 'fast' && demo.isModifier(usage)) return;
  const name = event.key.length === 1 ? `The key ${event.key.toUpperCase()}` : `The key ${event.code}`;
  if (pressFor(name, () => demo.pressKey(usage, modifierBits(event)))) {
    event.preventDefault();  // Space, Backspace and the arrows belong to the PC
  }
});

// With the inspector open a tap or click on the picture names a pixel (the panel listens) and
// End demo ends the demo.
stage.addEventListener('click', event => {
  if (event.target instanceof Element && event.target.closest('#badge, #failure')) return;
  if (inspectorShown && demo.state() !== 'fast') return;
  pressFor('A tap', () => demo.pressStopKey());
});
endButton.addEventListener('click', () => {
  pressFor('End demo', () => demo.pressStopKey());
});

badgeButton.addEventListener('click', () => {
  if (demo.state() === 'fast') stopRun('Cancel');
  else demo.resume();
});

againButton.addEventListener('click', () => {
  demo.runAgain();
  stage.focus();  // the button hides itself; the picture takes the keys
});

// ---- The text screen after the end, with its cursor, in the picture's box; where it would be
// smaller than readableText, only its rows and columns in use, as large as they fit.
const readableText = 12;
let text = null;    // { rows, cursorRow, cursorCol } of the end
let cellWidth = 0;  // a character cell's width in em, measured once
function drawText(rowCount, columnCount) {
  const { rows, cursorRow, cursorCol } = text;
  textScreen.textContent = '';
  rows.slice(0, rowCount).forEach((whole, row) => {
    const line = whole.slice(0, columnCount);
    if (row === cursorRow) {
      textScreen.append(line.slice(0, cursorCol));
      const cursor = document.createElement('span');
      cursor.className = 'cursor';
      cursor.textContent = line.charAt(cursorCol) || ' ';
      textScreen.append(cursor, line.slice(cursorCol + 1));
    } else {
      textScreen.append(line);
    }
    if (row + 1 < rowCount) textScreen.append('\n');
  });
}
function layoutText(width, height) {
  if (text === null || textScreen.hidden) return;
  if (!cellWidth) {
    const probe = textScreen.appendChild(document.createElement('span'));
    probe.style.fontSize = '100px';
    probe.textContent = 'M'.repeat(100);
    cellWidth = probe.getBoundingClientRect().width / 1e4 || 0.6;
    probe.remove();
  }
  const { rows, cursorRow, cursorCol } = text;
  // The largest size at which `shown` fits, lines `spacing` apart.
  const fit = ([r, c], spacing) =>
    Math.floor(100 * Math.min(height / r / spacing, width / c / cellWidth)) / 100;
  let shown = [rows.length, rows[0].length];
  let spacing = 1;
  if (fit(shown, 1) < readableText) {
    const used = rows.map(line => line.trimEnd().length);
    shown = [Math.max(cursorRow, used.findLastIndex(n => n > 0)) + 1,
      Math.min(Math.max(cursorCol + 1, ...used) + 1, shown[1])];
    spacing = 1.25;
  }
  drawText(...shown);
  const size = fit(shown, spacing);
  textScreen.style.fontSize = size + 'px';
  textScreen.style.lineHeight = (spacing === 1 ? height / shown[0] : spacing * size) + 'px';
}
function showText(end) {
  text = end;
  const focusWasInside = stage.contains(document.activeElement);
  canvas.hidden = true;
  textScreen.hidden = false;
  againButton.hidden = false;
  if (focusWasInside) stage.focus();
  layout();
}
demo.addEventListener('end', event => showText(event.detail));
demo.addEventListener('start', () => {
  text = null;
  inspectorButton.disabled = false;
  canvas.hidden = false;
  textScreen.hidden = true;
  againButton.hidden = true;
  layout();
});

// ---- Slowness: while the demo runs in real time, passes that fall behind the adapter's clock
// (the model then skips retraces) for more than a second are said, and so is the recovery.
const slowShare = 0.9;      // passes per retrace below this: behind
const recoveredShare = 0.97;
// Said again while behind only when the rate moved this much (a live region is read out).
const rateStep = 5;
const meter = { since: null, flip: 0, number: 0, behind: 0, ahead: 0, said: null };
function resetMeter() {
  meter.since = null;
}
function measureSpeed(frame) {
  if (demo.state() !== 'running' || document.hidden || frame === null) {
    resetMeter();
    return;
  }
  const now = performance.now();
  if (meter.since === null) {
    Object.assign(meter, { since: now, flip: frame.flip, number: frame.number });
    return;
  }
  const seconds = (now - meter.since) / 1000;
  if (seconds < 1) return;
  const passes = frame.flip - meter.flip;
  const retraces = Math.max(frame.number - meter.number, 1);
  const perSecond = Math.round(passes / seconds);
  const clock = Math.round(demo.frameRate() * demo.rate());
  Object.assign(meter, { since: now, flip: frame.flip, number: frame.number });
  if (passes < slowShare * retraces) {
    meter.ahead = 0;
    // Two whole windows behind: more than a second.
    if (++meter.behind >= 2 && (meter.said === null || Math.abs(perSecond - meter.said) >= rateStep)) {
      meter.said = perSecond;
      say(`This device draws ${perSecond} of ${clock} frames a second: the solid turns at ` +
        `${Math.round(100 * passes / retraces)} % of its speed.`);
    }
  } else if (passes >= recoveredShare * retraces) {
    meter.behind = 0;
    if (meter.said !== null && ++meter.ahead >= 2) {
      meter.said = null;
      say(`This device keeps up again: ${perSecond} of ${clock} frames a second.`,
        { forSeconds: 10 });
    }
  }
}
demo.addEventListener('frame', event => measureSpeed(event.detail));
for (const type of ['start', 'pause', 'state', 'end']) demo.addEventListener(type, resetMeter);
document.addEventListener('visibilitychange', resetMeter);

// ---- Share and keep.
copyButton.addEventListener('click', async () => {
  showAddress();
  const link = location.href;
  try {
    await navigator.clipboard.writeText(link);
    say(`Link copied: ${link}`, { forSeconds: 10 });
  } catch {
    // No clipboard here (a page not served from a secure origin): the link, selected to copy.
    say('Copy this link: ');
    const field = Object.assign(document.createElement('input'), { value: link, readOnly: true });
    field.setAttribute('aria-label', 'The link to this page');
    message.append(field);
    field.select();
    field.focus();
  }
});

saveButton.addEventListener('click', () => {
  const flip = demo.drawnFlip();
  canvas.toBlob(blob => {
    if (blob === null) {
      say('The picture could not be saved: the browser made no PNG of it.');
      return;
    }
    const name = `vorrendalquiniseth-frame-${flip}.png`;
    const link = Object.assign(document.createElement('a'), {
      href: URL.createObjectURL(blob), download: name,
    });
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    say(`Frame ${number(flip)} saved as ${name} (320\u00d7200 pixels).`, { forSeconds: 10 });
  }, 'image/png');
});

// ---- The inspector: its script and style are loaded when it is first opened.
let inspectorLoad = null;
function loadStyle(href) {
  return new Promise((resolve, reject) => {
    const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href });
    link.addEventListener('load', resolve, { once: true });
    link.addEventListener('error', () => {
      link.remove();
      reject(new LoadError(href, 'the server did not send it'));
    }, { once: true });
    document.head.append(link);
  });
}
function loadInspector() {
  if (inspectorLoad === null) {
    inspectorLoad = Promise.all([loadStyle('inspector.css'), import('./inspector.js')])
      .then(([, module]) => module.inspector);
    inspectorLoad.catch(error => {
      inspectorLoad = null;
      say(`The inspector could not be opened: ${error.message}`);
    });
  }
  return inspectorLoad;
}
// Shows the panel beside the picture (below it on a narrow screen) and opens it, or closes it
// and hides it; the picture's stage is laid out again for the room left.
function showInspector(inspector, open) {
  if (open === inspectorShown) return;
  inspectorShown = open;
  if (open && inspector.panel.parentElement !== side) side.append(inspector.panel);
  if (!open) inspector.setOpen(false);
  side.hidden = !open;
  layoutBox.classList.toggle('insp-open', open);
  document.body.classList.toggle('insp-open', open);
  inspectorButton.setAttribute('aria-pressed', String(open));
  inspectorButton.classList.toggle('insp-on', open);
  if (open) inspector.setOpen(true);
  layout();
  showState();
}
async function setInspectorOpen(open) {
  const inspector = await loadInspector();
  showInspector(inspector, open);
  // Below the picture on a narrow screen, the picture stays in view.
  if (inspectorShown) inspector.panel.focus({ preventScroll: true });
}
inspectorButton.addEventListener('click', () => {
  setInspectorOpen(!inspectorShown).catch(() => {});
});

// ---- Failures, said on the page.
function showFailure(title, text) {
  failure.textContent = '';
  failure.append(Object.assign(document.createElement('strong'), { textContent: title }), text);
  failure.hidden = false;
  canvas.hidden = true;
  textScreen.hidden = true;
  badge.hidden = true;
  loading.hidden = true;
  setText(hint, title);
  for (const button of document.querySelectorAll('#controls button')) button.disabled = true;
}
window.addEventListener('error', event => {
  say(`Something went wrong in the page: ${event.message}`);
});
window.addEventListener('unhandledrejection', event => {
  say(`Something went wrong in the page: ${event.reason && event.reason.message || event.reason}`);
});

// A fragment typed into the address bar (the page's own changes do not fire this) starts the
// page again from it: the options are read at start, and frames only go forward.
window.addEventListener('hashchange', () => location.reload());

// ---- Start: #inspect loads the panel first, so that it opens as the first run starts, before
// its first frame (and before the run to the frame of #pause=K): every pass is recorded.
layout();
if (options.problems.length > 0) say(options.problems.join(' '));
const before = options.inspect ? loadInspector().then(inspector => {
  demo.addEventListener('start', () => showInspector(inspector, true), { once: true });
}, () => {}) : null;
try {
  await start(canvas, { pause: options.pause, before });
} catch (error) {
  if (error instanceof LoadError && typeof WebAssembly !== 'object') {
    showFailure('This browser runs no WebAssembly.', ' The demo\'s software PC is compiled to ' +
      'WebAssembly, which this browser lacks or has turned off. A current browser runs it; ' +
      'DEMO.COM runs on a PC or in DOSBox.');
  } else if (error instanceof LoadError) {
    showFailure(`${error.file} did not load.`, ` ${error.reason}. The page cannot run the demo ` +
      'without it: reload to try again, or check that the whole folder that scripts/web.sh ' +
      'build wrote is on the server.');
  } else {
    showFailure('The demo could not start.', ` ${error.message || error}`);
  }
}
