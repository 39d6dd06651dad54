// The page around the demo: scales the 320x200 canvas to 4:3 with whole-number steps, feeds key
// presses to the PC's keyboard buffer, shows the text screen at the end, loads the inspector
// when it is first opened, and offers the demo's controls to other scripts as window.demo.
import { demo, start } from './machine.js';
import { modifierBits, usages } from './keys.js';
import { options } from './options.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const textScreen = document.getElementById('text-screen');
const againButton = document.getElementById('again');
const fullscreenButton = document.getElementById('fullscreen');
const inspectorButton = document.getElementById('inspect-toggle');
const side = document.getElementById('side');
const hint = document.getElementById('hint');

// The picture is 4:3 whatever the canvas's pixel count (320x200: pixels 5 wide by 6 high).
const aspectWidth = 4;
const aspectHeight = 3;

window.demo = demo;

// ---- Layout: the largest whole multiple of 320x240 device pixels that fits, centred; a
// smaller stage gets the 4:3 box that fits.
let textColumns = 80;
let textRows = 25;
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const width = stage.clientWidth * ratio;
  const height = stage.clientHeight * ratio;
  const unitWidth = canvas.width;
  const unitHeight = canvas.width * aspectHeight / aspectWidth;
  const scale = Math.floor(Math.min(width / unitWidth, height / unitHeight));
  let boxWidth = unitWidth * scale;
  let boxHeight = unitHeight * scale;
  if (scale < 1) {
    boxWidth = Math.min(width, height * aspectWidth / aspectHeight);
    boxHeight = boxWidth * aspectHeight / aspectWidth;
  }
  const cssWidth = boxWidth / ratio;
  const cssHeight = boxHeight / ratio;
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = cssHeight + 'px';
  textScreen.style.width = cssWidth + 'px';
  textScreen.style.height = cssHeight + 'px';
  const lineHeight = cssHeight / textRows;
  // A monospace cell is about 0.6 em wide.
  textScreen.style.fontSize = Math.min(lineHeight, cssWidth / textColumns / 0.6) + 'px';
  textScreen.style.lineHeight = lineHeight + 'px';
}
new ResizeObserver(layout).observe(stage);
window.addEventListener('resize', layout);

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    stage.requestFullscreen().catch(() => {});
  }
}
fullscreenButton.addEventListener('click', () => {
  fullscreenButton.blur();
  toggleFullscreen();
});

window.addEventListener('keydown', event => {
  if (event.target instanceof Element && event.target.closest('#side')) {
    return;  // the side panel's own keys
  }
  const enter = event.code === 'Enter' || event.code === 'NumpadEnter';
  if (event.code === 'F11' || (event.altKey && enter)) {
    event.preventDefault();
    if (!event.repeat) toggleFullscreen();
    return;
  }
  const state = demo.state();
  if (state === 'loading' || state === 'ended') {
    return;
  }
  const code = demo.pressKey(usages[event.code] || 0, modifierBits(event));
  if (code >= 0 && !event.ctrlKey && !event.metaKey) {
    event.preventDefault();  // Space, Tab, Backspace and the arrows belong to the PC
  }
});

againButton.addEventListener('click', () => {
  againButton.blur();
  demo.runAgain();
});

// ---- The text screen after the end, with its cursor.
function showText({ rows, cursorRow, cursorCol }) {
  textRows = rows.length;
  textColumns = rows[0].length;
  textScreen.textContent = '';
  rows.forEach((line, row) => {
    if (row === cursorRow) {
      textScreen.append(line.slice(0, cursorCol));
      const cursor = document.createElement('span');
      cursor.className = 'cursor';
      cursor.textContent = line.charAt(cursorCol) || ' ';
      textScreen.append(cursor, line.slice(cursorCol + 1));
    } else {
      textScreen.append(line);
    }
    if (row + 1 < rows.length) textScreen.append('\n');
  });
  canvas.hidden = true;
  textScreen.hidden = false;
  againButton.hidden = false;
  hint.textContent = 'The demo has ended.';
  layout();
}
demo.addEventListener('end', event => showText(event.detail));
demo.addEventListener('start', () => {
  inspectorButton.disabled = false;
  canvas.hidden = false;
  textScreen.hidden = true;
  againButton.hidden = true;
  hint.textContent = 'Press any key to end.';
  layout();
});

// ---- The inspector: its script and style are loaded when it is first opened.
let inspectorLoad = null;
function loadStyle(href) {
  return new Promise((resolve, reject) => {
    const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href });
    link.addEventListener('load', resolve, { once: true });
    link.addEventListener('error', () => reject(new Error(`${href} did not load`)), { once: true });
    document.head.append(link);
  });
}
function loadInspector() {
  if (inspectorLoad === null) {
    inspectorLoad = Promise.all([loadStyle('inspector.css'), import('./inspector.js')])
      .then(([, module]) => module.inspector);
    inspectorLoad.catch(() => { inspectorLoad = null; });
  }
  return inspectorLoad;
}
async function setInspectorOpen(open) {
  const inspector = await loadInspector();
  inspector.setOpen(open);
  if (inspector.isOpen()) inspector.panel.focus();
}
inspectorButton.addEventListener('click', () => {
  setInspectorOpen(inspectorButton.getAttribute('aria-pressed') !== 'true');
});

// ---- Start: #inspect loads the panel first, so that it opens as the first run starts, before
// its first frame (and before the run to the frame of #pause=K): every pass is recorded.
layout();
const before = options.inspect ? loadInspector().then(inspector => {
  demo.addEventListener('start', () => inspector.setOpen(true), { once: true });
}) : null;
await start(canvas, { pause: options.pause, before });
