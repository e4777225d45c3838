// The undo window in the real program: an archive waits 10 s before the engine
// hears of it, but hiding the main window (a window manager's close request)
// sends it at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Desktop, buildDir, poll, reloadWithNotesSeen, sidecarRpc } from './desktop.mjs';

const run = promisify(execFile);
const closeTool = process.env.QP_WM_CLOSE ?? join(buildDir(), 'tests', 'e2e', 'quillpost-e2e-close');
const noCloseTool = !existsSync(closeTool) && `${closeTool} does not exist; build quillpost-e2e-close first`;

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  await reloadWithNotesSeen(session);
  // Real rows, not the unseen ones laid out while the first list is on its way.
  await session.waitFor(
    'return [...document.querySelectorAll(\'[role="option"][data-thread-id]\')].some((r) => !r.dataset.threadId.startsWith("warm-up"))',
    { timeout: 60_000 },
  );
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

const inboxIds = async () => (await sidecarRpc(session, 'threads.list', { limit: 500 })).map((t) => t.id);

test('hiding the main window during the undo window sends the archive at once', { skip: noCloseTool }, async () => {
  // Select the first row and press the archive key, as the user would.
  const id = await session.execute(`
    // A row that is not pinned: unpinning would move it away.
    const row = [...document.querySelectorAll('[role="option"][data-thread-id]')].find(
      (r) => !r.dataset.threadId.startsWith('warm-up') && !r.querySelector('[aria-label="Unpin"]'),
    );
    row.querySelector('button[data-tip]').click();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'e', bubbles: true }));
    return row.dataset.threadId;`);
  await session.waitFor(`return document.querySelector('[role="option"][data-thread-id="${id}"]') === null`);
  await session.waitFor('return [...document.querySelectorAll(\'[role="status"]\')].some((e) => e.textContent.includes("Archived"))');
  assert.ok((await inboxIds()).includes(id), 'the engine has not heard of the archive yet');

  const [main] = await desktop.viewableWindows('Quillpost');
  await run(closeTool, [main], { env: desktop.env });
  await poll(async () => (await desktop.viewableWindows('Quillpost')).length === 0, { what: 'the main window to hide' });
  await session.waitFor('return document.visibilityState === "hidden"');
  // Sent when the page was hidden, not when the window ran out: once the
  // engine has archived the thread, the toast of the same 10 s still shows.
  await poll(async () => !(await inboxIds()).includes(id), { what: 'the archive to reach the engine' });
  const toastWhenSent = await session.execute(
    'return [...document.querySelectorAll(\'[role="status"]\')].some((e) => e.textContent.includes("Archived"))',
  );
  assert.equal(toastWhenSent, true);
});
