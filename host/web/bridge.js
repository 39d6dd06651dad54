// The one place where the page's scripts meet the C++ side: which functions the .wasm exports
// (EMSCRIPTEN_KEEPALIVE in main.cpp and inspector_api.cpp), which ones the C++ side calls on the
// page (the EM_JS bodies in main.cpp and web_host.cpp call Module.page.NAME), and the loading of
// demo.js and demo.wasm, with a failure that names the file and why it did not load.

// The .wasm's exports, by the name the page calls them.
const webExports = {
  pause: 'web_pause',
  resume: 'web_resume',
  setRate: 'web_set_rate',          // (rate > 0)
  runTo: 'web_run_to',              // (flip)
  target: 'web_target',             // the flip of the last runTo
  flip: 'web_flip',
  time: 'web_time',                 // dot clocks of 25.175 MHz
  rate: 'web_rate',
  keyWaiting: 'web_key_waiting',    // the BIOS code waiting, 0 when none
  pressKey: 'web_press_key',        // (USB HID usage, modifier bits) -> code buffered, or -1
  isModifier: 'web_is_modifier',    // (usage) -> 1 for Shift, Ctrl, Alt, logo and lock keys
  pressStopKey: 'web_press_stop_key',  // a tap on the picture: the hosts' key that ends a run
  state: 'web_state',               // index into `states`
  frameNumber: 'web_frame_number',
  frameTime: 'web_frame_time',
  frameFlipped: 'web_frame_flipped',
  pixels: 'web_pixels',             // address of the 320x200 RGBA picture
  drawnFlip: 'web_drawn_flip',      // the frame that picture shows
  frameRate: 'web_frame_rate',      // displayed frames a second at the adapter's clock
  textRows: 'web_text_rows',
  textCols: 'web_text_cols',
  textRow: 'web_text_row',          // (row) -> address of its text, NUL-terminated
  cursorRow: 'web_cursor_row',
  cursorCol: 'web_cursor_col',
};
// The inspector's (inspector_api.cpp), which the panel calls through inspectorCalls() below.
const inspectorExports = [
  'inspector_open', 'inspector_close', 'inspector_page', 'inspector_plane', 'inspector_dac',
  'inspector_colours', 'inspector_pixel', 'inspector_entry', 'inspector_shown_page',
  'inspector_registers', 'inspector_pass', 'inspector_replay', 'inspector_layout',
  'inspector_state', 'inspector_end_replay', 'inspector_program', 'inspector_span',
  'inspector_solid', 'inspector_solid_faces', 'inspector_owner',
];
export const exportedNames = [...Object.values(webExports), ...inspectorExports];

// web::WebHost::State, by its value.
export const states = ['running', 'paused', 'fast', 'ended'];

// What the C++ side calls on the page (Module.page.NAME), each with no argument unless shown:
//   runStart      a run begins: the machine was reset, no frame shown yet
//   frame         a retrace began (the frame's facts are read from the machine)
//   draw          the picture at `pixels` changed
//   paused        the machine stands (paused, or arrived at the frame of runTo)
//   stateChanged  web_state() changed other than by runStart or textScreen
//   consoleLine   (text) one line the demo wrote to the console
//   textScreen    the demo ended: the text screen is up
//   waitRunAgain  returns a promise that resolves when the page wants another run
// and `wakeHost`, a function the page calls once to end the host's wait (it is set by the host).
export const pageCalls = ['runStart', 'frame', 'draw', 'paused', 'stateChanged', 'consoleLine',
  'textScreen', 'waitRunAgain'];

// The NUL-terminated UTF-8 text at `address` of the module's memory.
function readString(module, address) {
  const bytes = module.HEAPU8;
  let end = address;
  while (bytes[end] !== 0) ++end;
  return new TextDecoder().decode(bytes.subarray(address, end));
}

// The inspector's side of the .wasm as the panel uses it: pictures as views of the module's
// memory (valid until the next call), everything else parsed from the JSON text C++ writes.
//   open(), close()             start and stop recording (the page decides when)
//   layout()                    the mode's pages and rows and the frame's timing, read once
//   state(), pass(), registers(), program(from, count), span(n), replay(n), endReplay()
//   page(i, replay)             page i's 320x200 palette indices (of the replay while `replay`)
//   plane(page, k, replay)      plane k of that page, 80x200 bytes
//   colours()                   the 256 DAC entries as RGBA pixels, a copy
//   shownPage()                 the page the last retrace latched (0, 1 or -1)
//   pixel(page, x, y, replay)   that pixel in words;  entry(i)  palette entry i in words
//   solid()                     the last pass's solid, worked out by the demo's geometry code
//   solidFaces()                its page's pixels as face + 1 (0: no face), or null
//   owner(page, x, y, replay)   the face or background band that stored that pixel
export function inspectorCalls(module) {
  const call = (name, ...args) => module[`_inspector_${name}`](...args);
  const json = (name, ...args) => JSON.parse(readString(module, call(name, ...args)));
  const layout = json('layout');
  const bytes = (address, count) => module.HEAPU8.subarray(address, address + count);
  const flag = on => (on ? 1 : 0);
  return {
    open: () => call('open'),
    close: () => call('close'),
    layout: () => layout,
    state: () => json('state'),
    pass: () => json('pass'),
    registers: () => json('registers'),
    program: (from, count) => json('program', from, count),
    span: n => json('span', n),
    replay: n => json('replay', n),
    endReplay: () => call('end_replay'),
    page: (i, replay) => bytes(call('page', i, flag(replay)), layout.width * layout.height),
    plane: (page, k, replay) =>
      bytes(call('plane', page, k, flag(replay)), layout.rowBytes * layout.height),
    colours: () => {
      const base = call('colours') >> 2;
      return module.HEAPU32.slice(base, base + layout.dacEntries);
    },
    shownPage: () => call('shown_page'),
    pixel: (page, x, y, replay) => readString(module, call('pixel', page, x, y, flag(replay))),
    entry: i => readString(module, call('entry', i)),
    solid: () => json('solid'),
    solidFaces: () => {
      const address = call('solid_faces');
      return address === 0 ? null : bytes(address, layout.width * layout.height);
    },
    owner: (page, x, y, replay) => json('owner', page, x, y, flag(replay)),
  };
}

// A file of the page that did not load: which, and the HTTP status or the error.
export class LoadError extends Error {
  constructor(file, reason) {
    super(`${file} did not load: ${reason}`);
    this.file = file;
    this.reason = reason;
  }
}

// Why `url` did not load, found by fetching it again (a failed import names no status).
async function whyNotLoaded(url) {
  try {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) return `HTTP status ${response.status} ${response.statusText}`.trim();
    return 'it came but could not be run';
  } catch (error) {
    return String(error.message || error);
  }
}

// The module's functions named after the .wasm's exports (the .wasm itself carries minified
// names) against the lists above.
function checkExports(module) {
  const have = Object.keys(module).filter(name => /^_(web|inspector)_/.test(name))
    .map(name => name.slice(1));
  const missing = exportedNames.filter(name => !have.includes(name));
  const unlisted = have.filter(name => !exportedNames.includes(name));
  if (missing.length > 0 || unlisted.length > 0) {
    throw new LoadError('demo.wasm', 'it does not match the page ' +
      `(missing: ${missing.join(', ') || 'none'}; not listed: ${unlisted.join(', ') || 'none'})`);
  }
}

// The machine: a function for each of webExports (callable once the runtime is up, which is
// before the C++ side first calls the page), `module` (the emscripten module, for the
// inspector's exports and the memory), and load().
export function createMachine() {
  const module = {};
  const machine = { module };
  for (const [name, exported] of Object.entries(webExports)) {
    machine[name] = (...args) => module['_' + exported](...args);
  }
  // The picture as RGBA bytes over the module's memory (which never grows), not a copy.
  machine.pictureBytes = (width, height) =>
    new Uint8ClampedArray(module.HEAPU8.buffer, machine.pixels(), 4 * width * height);
  machine.string = address => readString(module, address);
  // Loads demo.js and demo.wasm beside this file and starts the machine, whose C++ side then
  // calls `page` (an object with every function of pageCalls). Resolves once the runtime is
  // up (the first run has then called page.runStart); rejects with a LoadError.
  machine.load = async (page, { print = console.log, printErr = console.error } = {}) => {
    for (const name of pageCalls) {
      if (typeof page[name] !== 'function') throw new Error(`the page has no ${name}()`);
    }
    if (typeof WebAssembly !== 'object') {
      throw new LoadError('demo.wasm', 'this browser runs no WebAssembly');
    }
    const scriptUrl = new URL('demo.js', import.meta.url);
    const wasmUrl = new URL('demo.wasm', import.meta.url);
    let createDemo;
    try {
      createDemo = (await import(scriptUrl.href)).default;
    } catch (error) {
      throw new LoadError('demo.js', await whyNotLoaded(scriptUrl));
    }
    let failed;
    const failure = new Promise((_, reject) => { failed = reject; });
    const instantiateWasm = (imports, receive) => {
      (async () => {
        let response;
        try {
          response = await fetch(wasmUrl);
        } catch (error) {
          throw new LoadError('demo.wasm', String(error.message || error));
        }
        if (!response.ok) {
          throw new LoadError('demo.wasm',
            `HTTP status ${response.status} ${response.statusText}`.trim());
        }
        let result;
        try {
          result = await WebAssembly.instantiate(await response.arrayBuffer(), imports);
        } catch (error) {
          throw new LoadError('demo.wasm', String(error.message || error));
        }
        checkExports(module);
        receive(result.instance, result.module);
      })().catch(failed);
      return {};  // the exports come later, through receive
    };
    // The object given to the factory is the module itself.
    Object.assign(module, { page, print, printErr, instantiateWasm });
    await Promise.race([createDemo(module), failure]);
  };
  return machine;
}
