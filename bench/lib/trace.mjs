// Where a page's time goes: Chromium traces (main-thread time by kind, raster
// time) and the script profiler's time by function, for Playwright pages.
//
//   const stop = await startTrace(bench.browser, page, { detail });
//   …
//   const events = await stop(file); // file: also written there when given
//   console.log(traceSplit(events));
import { writeFileSync } from 'node:fs';

// `detail` adds invalidation tracking and the V8 sampler, for reading the
// written trace in DevTools.
export function traceCategories(detail = false) {
  return [
    'devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8', 'v8.execute', 'blink', 'cc', 'blink.user_timing',
    'disabled-by-default-devtools.timeline.frame',
    ...(detail ? ['disabled-by-default-devtools.timeline.invalidationTracking', 'disabled-by-default-v8.cpu_profiler'] : []),
  ];
}

// Starts a trace of `page`; resolves with stop(file), which resolves with the
// trace's events and also writes the trace to `file` when one is named.
export async function startTrace(browser, page, { detail = false } = {}) {
  await browser.startTracing(page, { categories: traceCategories(detail) });
  return async (file = null) => {
    const text = (await browser.stopTracing()).toString('utf8');
    if (file) writeFileSync(file, text);
    const trace = JSON.parse(text);
    return trace.traceEvents ?? trace;
  };
}

// A profiler session on `page`, sampling every 200 µs.
async function profilerSession(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  return cdp;
}

// Starts the script profiler in `page`; resolves with stop(), which resolves
// with the profile.
export async function startProfile(page) {
  const cdp = await profilerSession(page);
  await cdp.send('Profiler.start');
  return async () => {
    const { profile } = await cdp.send('Profiler.stop');
    await cdp.detach().catch(() => {});
    return profile;
  };
}

// Profiles what the page brackets with console.profile() and
// console.profileEnd(): resolves with stop(), which resolves with the first
// such profile.
export async function consoleProfile(page) {
  const cdp = await profilerSession(page);
  const done = new Promise((resolve) => cdp.once('Profiler.consoleProfileFinished', (e) => resolve(e.profile)));
  return async () => {
    const profile = await done;
    await cdp.detach().catch(() => {});
    return profile;
  };
}

// The sampled self time of the page's functions, the largest first.
export function profileSplit(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const deltas = profile.timeDeltas ?? [];
  profile.samples.forEach((id, i) => {
    const node = byId.get(id);
    const f = node.callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}:${f.columnNumber + 1}`;
    self.set(name, (self.get(name) ?? 0) + (deltas[i + 1] ?? 0));
  });
  return [...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([name, us]) => `\n    ${(us / 1000).toFixed(1)} ms ${name}`).join('');
}

// The self time of the renderer's main thread by kind, and the raster time of
// all threads, in ms over the traced span.
export function traceSplit(events, fromMark) {
  const kind = (name) => {
    if (/^(FunctionCall|EvaluateScript|EventDispatch|TimerFire|FireAnimationFrame|FireIdleCallback|RunMicrotasks|V8\.|v8\.|MinorGC|MajorGC|BlinkGC|HandlePostMessage|ScheduledAction)/.test(name)) return 'scripting';
    if (/^(UpdateLayoutTree|RecalculateStyles|ScheduleStyleRecalculation|ParseAuthorStyleSheet)/.test(name)) return 'style';
    if (/^(Layout|UpdateLayout)$/.test(name)) return 'layout';
    if (/^(Paint|PrePaint|PaintImage|UpdateLayerTree|Layerize|CompositeLayers|Commit|LocalFrameView::RunPaintLifecyclePhase|PaintArtifactCompositor)/.test(name)) return 'paint';
    return 'other';
  };
  const threads = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args?.name);
  const byThread = new Map();
  let raster = 0;
  for (const e of events) {
    if (e.ph !== 'X' || typeof e.dur !== 'number') continue;
    if (e.name === 'RasterTask') raster += e.dur;
    const id = `${e.pid}:${e.tid}`;
    if (threads.get(id) !== 'CrRendererMain') continue;
    if (!byThread.has(id)) byThread.set(id, []);
    byThread.get(id).push(e);
  }
  let main = [...byThread.values()].sort((a, b) => b.length - a.length)[0] ?? [];
  const mark = fromMark && events.find((e) => e.name === fromMark);
  if (mark) main = main.filter((e) => e.ts >= mark.ts);
  main.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const totals = { scripting: 0, style: 0, layout: 0, paint: 0, other: 0 };
  const stack = [];
  for (const e of main) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
    const parent = stack.at(-1);
    if (parent) parent.self -= Math.min(e.dur, parent.ts + parent.dur - e.ts);
    const item = { ts: e.ts, dur: e.dur, self: e.dur, name: e.name };
    stack.push(item);
    e.item = item;
  }
  const names = new Map();
  for (const e of main) {
    totals[kind(e.name)] += Math.max(0, e.item.self);
    names.set(e.name, (names.get(e.name) ?? 0) + Math.max(0, e.item.self));
  }
  const top = [...names].sort((a, b) => b[1] - a[1]).slice(0, 8);
  const ms = (us) => `${(us / 1000).toFixed(0)} ms`;
  return `main thread scripting ${ms(totals.scripting)}, style ${ms(totals.style)}, layout ${ms(totals.layout)}, ` +
    `paint and compositing ${ms(totals.paint)}, other ${ms(totals.other)}; raster ${ms(raster)}\n  ` +
    `largest: ${top.map(([name, us]) => `${name} ${ms(us)}`).join(', ')}`;
}
