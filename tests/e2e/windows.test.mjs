// The real windows' settings as the X server sees them: the main window from
// its definition, and a window made at run time (the reminder pop-up).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop } from './desktop.mjs';

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

const invoke = (cmd, args) =>
  session.execute(
    `return window.__quillpost.invoke(arguments[0], arguments[1]).then((ok) => ({ ok }), (err) => ({ err }))`,
    [cmd, args],
  );

async function waitForWindows(title, count) {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const ids = await desktop.viewableWindows(title);
    if (ids.length === count || Date.now() > deadline) return ids;
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('the main window keeps its minimum size and carries the program icon', async () => {
  const [main] = await waitForWindows('Quillpost', 1);
  assert.ok(main);
  const props = await desktop.windowProperties(main);
  assert.match(props, /program specified minimum size: 560 by 600/);
  assert.match(props, /_NET_WM_ICON\(CARDINAL\) = \s*Icon \(32 x 32\)/);
});

test('a window made at run time is frameless, see-through, fixed, above all and takes no focus', async () => {
  assert.deepEqual(await invoke('show_reminder', { query: '%7B%7D', height: 58 }), { ok: null });
  const [id] = await waitForWindows('Quillpost reminder', 1);
  assert.ok(id, 'no reminder window appeared');

  // 1280 x 800 screen with no panels: 1280 - 360 - 12 - 16 = 892; 58 + 32 = 92 high.
  assert.deepEqual(await desktop.windowGeometry(id), { x: 892, y: 0, width: 392, height: 92, depth: 32 });
  const props = await desktop.windowProperties(id);
  for (const state of ['ABOVE', 'STICKY', 'SKIP_TASKBAR', 'SKIP_PAGER'])
    assert.match(props, new RegExp(`_NET_WM_STATE\\(ATOM\\) = .*_NET_WM_STATE_${state}`));
  assert.match(props, /Client accepts input or input focus: False/);
  assert.match(props, /program specified minimum size: 392 by 92/);
  assert.match(props, /program specified maximum size: 392 by 92/);
  assert.match(props, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0/); // no decorations

  // A second window with the same label replaces the first; closing removes it.
  assert.deepEqual(await invoke('show_reminder', { query: 'again', height: 100 }), { ok: null });
  const replaced = await waitForWindows('Quillpost reminder', 1);
  assert.equal(replaced.length, 1);
  assert.equal((await desktop.windowGeometry(replaced[0])).height, 132);
  assert.deepEqual(await invoke('close_reminder', {}), { ok: null });
  assert.deepEqual(await waitForWindows('Quillpost reminder', 0), []);
});
