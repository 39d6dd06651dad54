// Where the open panel's time goes (not a test: it prints a profile). The page at #inspect,
// running, in headless Chromium: the main thread's JavaScript sampled by the CDP Profiler (self
// time by function) and the browser's own work from a trace: the CPU of each thread of every
// process (the renderer's main thread, its compositor and raster workers, the display
// compositor) and the main thread's events (layout, style, paint, script, by name), over SECONDS:
//   scripts/web.sh build SITE_DIR && node bench/web/inspector_profile.mjs SITE_DIR [SECONDS] [VARIANT]
// VARIANT is `open` (the default) or `closed` (the page without the panel), for comparison;
// EXTRA_CSS, a style sheet added to the page before profiling, shows what a rule changes (as
// `#inspector > .insp-section { display: none }` showed what the sections cost).
import path from 'node:path';
import { launchBrowser, serveSite } from '../../tests/web/harness.mjs';

const site = path.resolve(process.argv[2] || '');
const seconds = Number(process.argv[3] || 5);
const variant = process.argv[4] || 'open';

const server = await serveSite(site);
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(server.url + (variant === 'open' ? '#inspect' : ''));
  await page.evaluate(() => window.demo.ready);
  if (variant === 'open') {
    await page.waitForFunction(() => window.inspector !== undefined && window.inspector.isOpen());
  }
  if (process.env.EXTRA_CSS) await page.addStyleTag({ content: process.env.EXTRA_CSS });
  await page.waitForTimeout(2000);
  const cdp = await page.context().newCDPSession(page);

  // The JavaScript: self time of each function, from samples every 100 us.
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await page.waitForTimeout(seconds * 1000);
  const { profile } = await cdp.send('Profiler.stop');
  const self = new Map();
  const deltas = profile.timeDeltas;
  const byId = new Map(profile.nodes.map(n => [n.id, n]));
  const sampleTime = new Map();
  profile.samples.forEach((id, i) => sampleTime.set(id, (sampleTime.get(id) || 0) +
    (deltas[i + 1] !== undefined ? deltas[i + 1] : 0)));
  for (const [id, us] of sampleTime) {
    const f = byId.get(id).callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url ? path.basename(f.url) : ''}` +
      (f.url ? `:${f.lineNumber + 1}` : '');
    self.set(name, (self.get(name) || 0) + us);
  }
  const total = (profile.endTime - profile.startTime) / 1000;
  console.log(`JavaScript profile over ${(total / 1000).toFixed(1)} s, self time (ms a second):`);
  [...self].sort((a, b) => b[1] - a[1]).slice(0, 25).forEach(([name, us]) =>
    console.log(`  ${(us / total).toFixed(2).padStart(7)}  ${name}`));

  // The renderer: the main thread's events, by name (durations of complete events, nested ones
  // counted within their parents too).
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const done = new Promise(resolve => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: {
    includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline',
      'disabled-by-default-devtools.timeline.frame', 'blink', 'cc', 'viz', 'v8.execute'] } });
  await page.waitForTimeout(seconds * 1000);
  await cdp.send('Tracing.end');
  await done;
  // Each thread's CPU: the thread time of its top-level tasks (the trace's own cost included).
  const threads = new Map(events.filter(e => e.name === 'thread_name')
    .map(e => [`${e.pid}/${e.tid}`, e.args.name]));
  const cpu = new Map();
  const tasks = new Set(['RunTask', 'ThreadControllerImpl::RunTask',
    'TaskGraphRunner::RunTask', 'RasterizerTaskImpl::RunOnWorkerThread']);
  for (const e of events) {
    if (e.ph !== 'X' || !tasks.has(e.name) || !e.tdur) continue;
    const name = threads.get(`${e.pid}/${e.tid}`) || `thread ${e.tid}`;
    cpu.set(name, (cpu.get(name) || 0) + e.tdur);
  }
  console.log(`CPU by thread over ${seconds} s (ms a second):`);
  [...cpu].sort((a, b) => b[1] - a[1]).filter(([, us]) => us / 1000 / seconds >= 0.5)
    .forEach(([name, us]) => console.log(`  ${(us / 1000 / seconds).toFixed(1).padStart(7)}  ` +
      name));
  const main = events.find(e => e.name === 'thread_name' && e.args.name === 'CrRendererMain');
  const byName = new Map();
  for (const e of events) {
    if (!main || e.pid !== main.pid || e.tid !== main.tid || e.ph !== 'X' || !e.dur) continue;
    const entry = byName.get(e.name) || { us: 0, count: 0 };
    entry.us += e.dur;
    entry.count += 1;
    byName.set(e.name, entry);
  }
  console.log(`renderer main thread over ${seconds} s (ms a second, count a second):`);
  [...byName].sort((a, b) => b[1].us - a[1].us).slice(0, 25).forEach(([name, { us, count }]) =>
    console.log(`  ${(us / 1000 / seconds).toFixed(2).padStart(7)}  ${(count / seconds).toFixed(1)
      .padStart(6)}  ${name}`));
} finally {
  await browser.close();
  await server.close();
}
