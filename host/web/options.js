// The page's options, read from its address's fragment as '&'-separated settings, for the page
// and the inspector alike:
//   pause=K   start paused at displayed frame K (the capture tool's numbering), 0 to maxFrame
//   inspect   open the inspector at start
// A setting that is not understood is kept out and named in `problems`, for the page to say.

export const maxFrame = 1_000_000;

function decode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;  // a stray '%': taken as it stands
  }
}

// { pause: K or null, inspect: boolean, problems: [text] } of a fragment ('#...' or without '#').
export function parseOptions(fragment) {
  const options = { pause: null, inspect: false, problems: [] };
  const text = fragment.startsWith('#') ? fragment.slice(1) : fragment;
  for (const setting of text.split('&')) {
    if (setting === '') continue;
    const equals = setting.indexOf('=');
    const name = decode(equals < 0 ? setting : setting.slice(0, equals));
    const value = equals < 0 ? null : decode(setting.slice(equals + 1));
    if (name === 'pause') {
      const frame = value !== null && /^\d{1,7}$/.test(value) ? Number(value) : NaN;
      if (frame >= 0 && frame <= maxFrame) {
        options.pause = frame;
      } else {
        options.problems.push(`"pause=${value ?? ''}" was not followed: the frame to pause at ` +
          `is a whole number from 0 to ${maxFrame.toLocaleString('en')}.`);
      }
    } else if (name === 'inspect' && value === null) {
      options.inspect = true;
    } else {
      options.problems.push(`"${setting}" in the address is not an option of this page ` +
        '(it knows pause=K and inspect).');
    }
  }
  return options;
}

// The fragment that names these options ('' for none), in the order inspect, pause.
export function formatOptions({ pause = null, inspect = false }) {
  const settings = [];
  if (inspect) settings.push('inspect');
  if (pause !== null) settings.push(`pause=${pause}`);
  return settings.length > 0 ? '#' + settings.join('&') : '';
}

// The options the page was opened with.
export const options = parseOptions(location.hash);
