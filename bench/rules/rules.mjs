#!/usr/bin/env node
// Rules page figures in Chromium against the stand-in sidecar, with 500 rules
// made through `rules.create`. Prints; asserts nothing.
//
//   tab to list: a click on the "Rules" tab (from the General page) to the
//     list painted down to the bottom of the window (or to its last rule,
//     whichever comes first), p50 and p95 over the runs.
//   scrolling: the wheel over the list from its top to its bottom, in steps,
//     with the pointer resting on the rows so each row under it takes its
//     hover look: frame times p50/p95 and the longest task (long-task
//     entries, 50 ms and over; "none" when no task was that long).
//   switch: a click on a rule's switch to its new state painted, p50 and p95.
//
// "Painted" is the task after the next animation frame that follows the
// change entering the DOM (requestAnimationFrame, then a message-channel
// task), timed from the input event's time stamp.
// Targets: scrolling at p95 within one frame (16 ms) with no task over 50 ms;
// the switch painted within one frame.
//
// Usage: node bench/rules/rules.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). QP_BENCH_RUNS sets the runs (30).
//   The page is built afresh into a temporary directory.
import { frameSummary, ms, percentile, printLoad, sleep, until } from '../lib/common.mjs';
import { sidecarCalls, startBench } from '../lib/browser.mjs';
import { timeInput } from '../lib/instrument.mjs';

const RUNS = Math.max(1, Number(process.env.QP_BENCH_RUNS ?? 30));
const RULES = 500;

// Arm the page's timer (they run in the page): a click or key to the
// rules' lines in the DOM as far as the window's bottom edge, or all of them.
function armView({ selector, count }) {
  const inView = () => {
    const lines = document.querySelectorAll(selector);
    if (lines.length === 0) return false;
    if (lines.length >= count) return true;
    let bottom = 0;
    for (const line of lines) bottom = Math.max(bottom, line.getBoundingClientRect().bottom);
    return bottom >= innerHeight;
  };
  window.__qpBench.arm({ events: ['pointerdown', 'keydown'], test: inView, what: 'the list' });
}

// …and to a switch's new state.
function armSwitch({ selector, value }) {
  const test = () => document.querySelector(selector)?.getAttribute('aria-checked') === value;
  window.__qpBench.arm({ events: ['pointerdown', 'keydown'], test, what: 'the switch' });
}

const bench = await startBench({ name: 'rules-bench' });
try {
  const page = await bench.newPage({ instrument: { frames: true } });
  await page.goto(bench.url);
  await page.getByRole('listbox', { name: 'Arrivals' }).getByRole('option').first().waitFor({ timeout: 60_000 });

  const actions = [{ markRead: true }, { star: true }, { archive: true }, { markRead: true, star: true }];
  const calls = [];
  for (let i = 0; i < RULES; i++) {
    const n = String(i + 1).padStart(3, '0');
    calls.push({
      method: 'rules.create',
      params: { name: `Rule ${n}`, query: `from:sender${n}@example.com`, mailbox: 'inbox', actions: actions[i % actions.length] },
    });
  }
  await sidecarCalls(page, calls);

  await page.keyboard.press('Control+Comma');
  await page.locator('#settings-general').waitFor({ timeout: 20_000 });
  const rulesTab = page.getByRole('tab', { name: 'Rules' });
  const generalTab = page.getByRole('tab', { name: 'General' });
  const lines = page.locator('[data-rule-line]');
  const tabRuns = [];
  for (let i = 0; i < RUNS; i++) {
    await generalTab.click();
    await until('the General page', async () => (await lines.count()) === 0);
    tabRuns.push(await timeInput(page, armView, { selector: '[data-rule-line]', count: RULES }, () => rulesTab.click()));
    await until('the rules listed', async () => (await lines.count()) > 0);
  }

  // Scrolling: the pointer rests over the list's rows while the wheel turns.
  const first = lines.first();
  await first.scrollIntoViewIfNeeded();
  const box = await first.boundingBox();
  await page.mouse.move(box.x + box.width / 2, Math.min(700, box.y + 200));
  const scroller = await first.evaluateHandle((el) => {
    for (let node = el.parentElement; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if ((style.overflowY === 'auto' || style.overflowY === 'scroll') && node.scrollHeight > node.clientHeight) return node;
    }
    return document.scrollingElement;
  });
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await sleep(300);
  await page.evaluate(() => window.__qpBench.startFrames());
  for (let step = 0; step < 2000; step++) {
    await page.mouse.wheel(0, 120);
    await sleep(16);
    const atEnd = await scroller.evaluate((el) => el.scrollTop + el.clientHeight >= el.scrollHeight - 1);
    if (atEnd) break;
  }
  await sleep(200);
  const scroll = await page.evaluate(() => window.__qpBench.stopFrames());
  if ((await page.locator('[aria-label="Rule 500 on"]').count()) === 0) throw new Error('the last rule is not shown at the end of the list');

  // The switch: one rule's, flipped back and forth.
  const switchOf = '[aria-label="Rule 250 on"]';
  // Lines away from the view may not be drawn: scroll down to it from the top.
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await until('rule 250 listed', async () => {
    if ((await page.locator(switchOf).count()) > 0) return true;
    await scroller.evaluate((el) => (el.scrollTop += el.clientHeight / 2));
    return false;
  });
  await page.locator(switchOf).scrollIntoViewIfNeeded();
  const switchRuns = [];
  for (let i = 0; i < RUNS; i++) {
    const now = await page.locator(switchOf).getAttribute('aria-checked');
    const next = now === 'true' ? 'false' : 'true';
    switchRuns.push(await timeInput(page, armSwitch, { selector: switchOf, value: next }, () => page.locator(switchOf).click()));
    await until('the answer settled', async () => (await page.locator(switchOf).getAttribute('aria-checked')) === next);
    await sleep(50);
  }

  const line = (name, results) => {
    const times = results.map((r) => r.ms);
    const work = results.map((r) => r.workMs);
    console.log(
      `${name} over ${results.length} runs: p50 ${ms(percentile(times, 50))}, p95 ${ms(percentile(times, 95))}, max ${ms(Math.max(...times))}; ` +
        `to the change in the DOM: p50 ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))}`,
    );
  };
  console.log(`${RULES} rules`);
  line('Rules tab click to the list painted', tabRuns);
  console.log(`scrolling the list to its end with hover rows: ${frameSummary(scroll)}`);
  line("a rule's switch click to its new state painted", switchRuns);
  printLoad();
} finally {
  await bench.stop();
}
