// The page around the demo: draws its frames into the 320x200 canvas, scales that to 4:3 with
// whole-number steps, feeds key presses to the PC's keyboard buffer, shows the text screen at the
// end, and offers the demo's controls to other scripts as window.demo.
'use strict';

(() => {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const textScreen = document.getElementById('text-screen');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const hint = document.getElementById('hint');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);

  // The picture is 4:3 whatever the canvas's pixel count (320x200: pixels 5 wide by 6 high).
  const aspectWidth = 4;
  const aspectHeight = 3;
  const textColumns = 80;
  const textRows = 25;

  // ---- Keys: KeyboardEvent.code to the USB HID usage that names the key to the BIOS table.
  const usages = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72,
    Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79,
    ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84,
    NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98,
    NumpadDecimal: 99, IntlBackslash: 100, ControlLeft: 224, ShiftLeft: 225, AltLeft: 226,
    MetaLeft: 227, OSLeft: 227, ControlRight: 228, ShiftRight: 229, AltRight: 230,
    MetaRight: 231, OSRight: 231,
  };
  for (let i = 0; i < 26; ++i) usages['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) usages['Digit' + i] = 29 + i;
  usages.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) usages['F' + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) usages['Numpad' + i] = 88 + i;

  function modifierBits(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.getModifierState('CapsLock') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
  }

  // ---- State seen by other scripts.
  let state = 'loading';  // running, paused, fast, ended
  let lastFrame = null;
  let text = null;
  const consoleLines = [];
  let pauseWaiters = [];
  let firstRun = true;
  let startAgain = null;  // resolves the host's wait for another run
  let againAsked = false;
  let resolveReady;
  const ready = new Promise(resolve => { resolveReady = resolve; });

  // ---- Layout: the largest whole multiple of 320x240 device pixels that fits, centred; a
  // smaller stage gets the 4:3 box that fits.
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
    if (state === 'loading' || state === 'ended') {
      return;
    }
    const code = Module._web_press_key(usages[event.code] || 0, modifierBits(event));
    if (code >= 0 && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();  // Space, Tab, Backspace and the arrows belong to the PC
    }
  });

  againButton.addEventListener('click', () => {
    againButton.blur();
    api.runAgain();
  });

  function emit(type, detail) {
    api.dispatchEvent(new CustomEvent(type, { detail }));
  }

  function showText(rows, cursorRow, cursorCol) {
    const lines = rows.split('\n').slice(0, textRows);
    textScreen.textContent = '';
    lines.forEach((line, row) => {
      if (row === cursorRow) {
        textScreen.append(line.slice(0, cursorCol));
        const cursor = document.createElement('span');
        cursor.className = 'cursor';
        cursor.textContent = line.charAt(cursorCol) || ' ';
        textScreen.append(cursor, line.slice(cursorCol + 1));
      } else {
        textScreen.append(line);
      }
      if (row + 1 < lines.length) textScreen.append('\n');
    });
    text = lines.join('\n');
    canvas.hidden = true;
    textScreen.hidden = false;
    againButton.hidden = false;
    hint.textContent = 'The demo has ended.';
    layout();
  }

  // ---- What the host calls (host/web/web_host.cpp).
  const page = {
    wakeHost: null,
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
    draw(bytes) {
      image.data.set(bytes);
      context.putImageData(image, 0, 0);
    },
    frame(flip, number, time, flipped) {
      lastFrame = { flip, number, time, flipped };
      if (state === 'paused') state = 'running';
      emit('frame', lastFrame);
    },
    paused(flip) {
      state = 'paused';
      const waiters = pauseWaiters;
      pauseWaiters = [];
      waiters.forEach(resolve => resolve(flip));
      emit('pause', { flip });
    },
    consoleLine(line) {
      consoleLines.push(line);
      console.log(line);
    },
    textScreen(rows, cursorRow, cursorCol) {
      state = 'ended';
      showText(rows, cursorRow, cursorCol);
      const waiters = pauseWaiters;
      pauseWaiters = [];
      waiters.forEach(resolve => resolve(api.flips()));
      emit('end', { text, console: consoleLines.slice() });
    },
    runStart() {
      state = 'running';
      lastFrame = null;
      text = null;
      consoleLines.length = 0;
      canvas.hidden = false;
      textScreen.hidden = true;
      againButton.hidden = true;
      hint.textContent = 'Press any key to end.';
      layout();
      resolveReady();
      emit('start', {});
      if (firstRun) {
        firstRun = false;
        // '#pause=K' (among other '&'-separated settings) starts paused at displayed frame K.
        const pause = new URLSearchParams(location.hash.slice(1)).get('pause');
        if (pause !== null && /^\d+$/.test(pause)) api.runTo(Number(pause));
      }
    },
  };

  // ---- The demo's controls, for tests and for the side panel. Frames are named by their flip
  // (the capture tool's frame index); time is in dot clocks of 25.175 MHz.
  const api = Object.assign(new EventTarget(), {
    ready,
    canvas,
    module: null,           // the emscripten Module once the runtime is up
    state: () => state,     // 'loading', 'running', 'paused', 'fast' or 'ended'
    flips: () => Module._web_flip(),
    lastFrame: () => lastFrame,
    time: () => Module._web_time(),
    rate: () => Module._web_rate(),
    pause() { Module._web_pause(); },
    resume() {
      Module._web_resume();
      if (state === 'paused') state = 'running';
    },
    // 1 is real time; 1/2 and 1/10 slow motion. While paused it applies on resume.
    setRate(rate) { Module._web_set_rate(rate); },
    // Runs as fast as the browser allows until displayed frame k, then pauses there. Resolves
    // with the frame then shown (the demo's end also resolves it).
    runTo(k) {
      return new Promise(resolve => {
        if (state === 'ended') {
          resolve(api.flips());
          return;
        }
        pauseWaiters.push(resolve);
        if (k > api.flips()) state = 'fast';
        Module._web_run_to(k);
      });
    },
    // One pass: to the next displayed frame, then paused.
    step() { return api.runTo(api.flips() + 1); },
    // The code waiting in the keyboard buffer (the demo only peeks), 0 when none.
    keyWaiting: () => Module._web_key_waiting(),
    // After the end: the 80x25 text screen as rows joined by '\n', and the console's lines.
    text: () => text,
    console: () => consoleLines.slice(),
    // Starts the demo again after its end (also from a listener of the 'end' event).
    runAgain() {
      if (state !== 'ended') return;
      if (startAgain) {
        const start = startAgain;
        startAgain = null;
        start();
      } else {
        againAsked = true;
      }
    },
  });
  window.demo = api;

  window.Module = {
    page,
    canvas,
    onRuntimeInitialized() { api.module = window.Module; },
    print: line => console.log(line),
    printErr: line => console.error(line),
  };
  layout();
})();
