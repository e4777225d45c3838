// The main window is shown at start unless the program was started with --hidden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop } from './desktop.mjs';

async function withProgram(args, check) {
  const desktop = await Desktop.start();
  let session;
  try {
    session = await desktop.open(args);
    await session.waitFor('return document.documentElement.dataset.booted === "1"');
    await check(desktop, session);
  } finally {
    await session?.delete().catch(() => {});
    await desktop.stop();
  }
}

test('an ordinary start shows the main window with the start page', async () => {
  await withProgram([], async (desktop, session) => {
    assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
    assert.equal((await desktop.viewableWindows('Quillpost')).length, 1);
  });
});

test('--hidden loads the start page but shows no window', async () => {
  await withProgram(['--hidden'], async (desktop, session) => {
    // Give a wrongly shown window time to appear.
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await session.execute('return document.visibilityState'), 'hidden');
    assert.deepEqual(await desktop.viewableWindows('Quillpost'), []);
  });
});
