#!/usr/bin/env node
// Settings figures in Chromium against the stand-in sidecar and its demo
// store. Prints; asserts nothing.
//
//   open: Ctrl+, on the mailbox screen to the General page painted, p50 and
//     p95 over the runs (each open follows a close); the first open of the
//     page, after the Settings module was fetched ahead but before its code
//     ever ran, is printed apart.
//   tab change: an arrow key in the tab list to the next page painted,
//     General and Appearance in turn, p50 and p95 over the runs.
//
// Each time runs from the key event's time stamp. "Painted" is the task after
// the next animation frame that follows the page's heading entering the DOM
// (requestAnimationFrame, then a message-channel task). Also printed: the
// page's own work (key to the heading in the DOM) and the frames that ran
// after the key, the painting one included (1: the first frame after the key).
// Target: the page's work within one frame budget (16 ms) and painted on the
// first frame after the key at p95.
//
// Usage: node bench/settings/settings.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). QP_BENCH_RUNS sets the runs (200).
//   The page is built afresh into a temporary directory.
import { FRAME_MS, frameCounts, ms, percentile, printLoad, sleep, until } from '../lib/common.mjs';
import { startBench } from '../lib/browser.mjs';
import { timeInput } from '../lib/instrument.mjs';

const RUNS = Math.max(1, Number(process.env.QP_BENCH_RUNS ?? 200));

// Arms the page's timer (runs in the page): a key to the paint after an
// element matching `selector` entered the DOM.
function armPresent(selector) {
  window.__qpBench.arm({ test: () => document.querySelector(selector) !== null, observe: { subtree: true, childList: true }, what: selector });
}

const bench = await startBench({ name: 'settings-bench' });
try {
  const page = await bench.newPage({ instrument: { frames: true } });
  await page.goto(bench.url);
  await page.getByRole('listbox', { name: 'Arrivals' }).getByRole('option').first().waitFor({ timeout: 60_000 });
  // The screen fetches the Settings module ahead, 1.5 s after it mounts.
  await until('the Settings module fetched ahead', () =>
    page.evaluate(() => performance.getEntriesByType('resource').some((e) => /\/Settings-[^/]*\.js$/.test(e.name))),
  );
  await sleep(500);

  const general = '#settings-general';
  const settingsOpen = () => page.evaluate((s) => document.querySelector(s) !== null, general);
  const timed = (selector, press) => timeInput(page, armPresent, selector, press);
  const openSettings = () => timed(general, () => page.keyboard.press('Control+Comma'));
  const closeSettings = async () => {
    await page.keyboard.press('Control+Comma');
    await until('Settings closed', async () => !(await settingsOpen()));
  };

  const first = await openSettings();
  await closeSettings();
  const opens = [];
  for (let i = 0; i < RUNS; i++) {
    opens.push(await openSettings());
    await closeSettings();
  }

  await openSettings();
  await page.getByRole('tab', { name: 'General' }).focus();
  const tabs = [];
  for (let i = 0; i < RUNS; i++) {
    const down = i % 2 === 0;
    tabs.push(await timed(down ? '#settings-appearance' : general, () => page.keyboard.press(down ? 'ArrowDown' : 'ArrowUp')));
  }
  await closeSettings();

  const line = (name, results) => {
    const times = results.map((r) => r.ms);
    const work = results.map((r) => r.workMs);
    console.log(
      `${name} over ${results.length} runs: p50 ${ms(percentile(times, 50))}, p95 ${ms(percentile(times, 95))}, max ${ms(Math.max(...times))}`,
    );
    console.log(
      `  the page's work (key to the page in the DOM): p50 ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))} ` +
        `(budget ${ms(FRAME_MS)}); ${frameCounts(results)}`,
    );
  };
  console.log(
    `first open, module fetched ahead but cold: ${ms(first.ms)} to paint, ${ms(first.workMs)} of the page's work, ${first.frames} frame(s)`,
  );
  line('Ctrl+, to the General page painted', opens);
  line('arrow key in the tab list to the next page painted', tabs);
  printLoad();
} finally {
  await bench.stop();
}
