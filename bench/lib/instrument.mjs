// The page side of the browser benchmarks: `pageInstrument` runs in the page
// before its own scripts (Playwright's addInitScript, or the DevTools
// protocol's Page.addScriptToEvaluateOnNewDocument) and sets up
// `window.__qpBench`:
//
//   afterPaint(cb): cb(painted, frameStart, frames) in the task after the
//     next animation frame, which is when the frame that shows a change has
//     been drawn; frameStart is that frame's time stamp, frames the count of
//     frames run (when counted) up to and including it.
//   arm({ events, test, root, observe, what }): times the next input event of
//     one of `events` ('keydown', 'pointerdown', 'input'; keydown alone by
//     default) to the paint after `test(records)` first holds. `test` is
//     asked on each DOM change under `root` (a selector, the document by
//     default; `observe` as for MutationObserver.observe, all kinds of change
//     by default) and once right after the input event, with no records.
//   result(timeoutMs): resolves, once painted, with { ms: input to paint,
//     workMs: input to the change, frames: animation frames that ran after
//     the input, the painting one included (null when frames are not
//     counted), frameStartMs: input to the start of the painting frame,
//     paintMs: the painting frame's start to the paint, at: the page's clock
//     (performance.now) at { input, changed, frameStart, painted }, to set
//     against marks of the benchmark's own }.
//   startFrames() / stopFrames(): the intervals between the frames of the
//     stretch in between and its longest task (long-task entries, 50 ms and
//     over; 0 when there was none): { frames, longest }.
//
// Options: { frames: true } counts frames from the start (a frame callback
// on every frame, as a page with an animation has); otherwise frames run
// only from startFrames() on. { paintTask: 'user-blocking' } takes the paint
// as a user-blocking scheduler task, which runs as soon as the frame's
// rendering is done, ahead of tasks the page queued before (a
// message-channel task, the default, would wait for them).
export function pageInstrument(options = {}) {
  const userBlocking = options.paintTask === 'user-blocking';
  // The frames are counted at the painting frame's own callback: the task
  // after it may run only after a later frame when the page is busy.
  const afterPaint = (cb) =>
    requestAnimationFrame((frameStart) => {
      const frames = frameCount;
      const done = () => cb(performance.now(), frameStart, frames);
      if (userBlocking && globalThis.scheduler?.postTask) {
        scheduler.postTask(done, { priority: 'user-blocking' });
        return;
      }
      const channel = new MessageChannel();
      channel.port1.onmessage = done;
      channel.port2.postMessage(null);
    });

  let frameCount = 0;
  let ticking = false;
  let recorded = null;
  const tick = (t) => {
    frameCount++;
    recorded?.push(t);
    requestAnimationFrame(tick);
  };
  const startTicking = () => {
    if (ticking) return;
    ticking = true;
    requestAnimationFrame(tick);
  };
  if (options.frames) startTicking();

  const longTasks = [];
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longTasks.push({ start: e.startTime, ms: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // no long-task timing in this browser
  }
  let recordingSince = 0;

  let armed = null;
  const check = (records) => {
    const s = armed;
    if (!s || s.input === null || s.changed !== null || !s.test(records)) return;
    s.changed = performance.now();
    afterPaint((painted, frameStart, frames) => {
      s.painted = painted;
      s.frameStart = frameStart;
      s.frames = frames - s.framesBefore;
      s.resolve();
    });
  };
  const observer = new MutationObserver(check);
  // Listening from the start, ahead of the page's own listeners: a change
  // the page makes in its first handler still finds the input noted.
  for (const type of ['keydown', 'pointerdown', 'input']) {
    addEventListener(
      type,
      (event) => {
        const s = armed;
        if (!s || s.input !== null || !s.events.includes(type)) return;
        s.input = event.timeStamp;
        s.framesBefore = frameCount;
        queueMicrotask(() => check([]));
      },
      true,
    );
  }

  window.__qpBench = {
    afterPaint,
    arm({ events = ['keydown'], test, root = null, observe = null, what = 'the change' }) {
      observer.disconnect();
      const target = root === null ? document : document.querySelector(root);
      if (!target) throw new Error(`nothing matches ${root}`);
      observer.observe(target, observe ?? { subtree: true, childList: true, attributes: true, characterData: true });
      let resolve;
      const done = new Promise((r) => (resolve = r));
      armed = { events, test, what, input: null, changed: null, painted: null, frameStart: null, framesBefore: 0, frames: 0, counted: ticking, resolve, done };
    },
    async result(timeoutMs = 20_000) {
      const s = armed;
      let timer;
      const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`${s.what} never painted`)), timeoutMs)));
      try {
        await Promise.race([s.done, late]);
      } finally {
        clearTimeout(timer);
        observer.disconnect();
        armed = null;
      }
      return {
        ms: s.painted - s.input,
        workMs: s.changed - s.input,
        frames: s.counted ? s.frames : null,
        frameStartMs: s.frameStart - s.input,
        paintMs: s.painted - s.frameStart,
        at: { input: s.input, changed: s.changed, frameStart: s.frameStart, painted: s.painted },
      };
    },
    startFrames() {
      startTicking();
      recorded = [];
      recordingSince = performance.now();
      return recordingSince;
    },
    stopFrames() {
      const times = recorded ?? [];
      recorded = null;
      const frames = times.slice(1).map((t, i) => t - times[i]);
      const longest = longTasks.filter((t) => t.start >= recordingSince).reduce((max, t) => Math.max(max, t.ms), 0);
      return { frames, longest };
    },
  };
}

// Times one input in a Playwright page: `arm(arg)` runs in the page and arms
// the timer (window.__qpBench.arm), `act()` makes the input; resolves with
// the page's result.
export async function timeInput(page, arm, arg, act, timeoutMs = 20_000) {
  await page.evaluate(arm, arg);
  await act();
  return page.evaluate((t) => window.__qpBench.result(t), timeoutMs);
}
