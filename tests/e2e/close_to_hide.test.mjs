// Close requests as a window manager sends them (close button, Alt+F4): the
// main window only hides, the reminder pop-up really closes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Desktop, buildDir, invoke, poll } from './desktop.mjs';

const run = promisify(execFile);
const closeTool = process.env.QP_WM_CLOSE ?? join(buildDir(), 'tests', 'e2e', 'quillpost-e2e-close');
const noCloseTool = !existsSync(closeTool) && `${closeTool} does not exist; build quillpost-e2e-close first`;

let desktop;
let session;
let mainHandle;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  mainHandle = await session.windowHandle();
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

async function askToClose(id) {
  await run(closeTool, [id], { env: desktop.env });
}

async function windowsTitled(title, count) {
  await poll(async () => (await desktop.viewableWindows(title)).length === count, {
    what: `${count} windows titled ${title}`,
  });
  return desktop.viewableWindows(title);
}

test('closing the main window hides it; the page and the sidecar live on and a second start brings it back', { skip: noCloseTool }, async () => {
  const [main] = await windowsTitled('Quillpost', 1);
  await session.execute('window.__beforeClose = "still here"; return true;');
  const handshake = await invoke(session, 'get_handshake');
  assert.equal(typeof handshake.ok?.port, 'number');

  await askToClose(main);
  await windowsTitled('Quillpost', 0);
  assert.equal(await session.waitFor('return document.visibilityState === "hidden"'), true);
  // The same page, still served by the same sidecar.
  assert.equal(await session.execute('return window.__beforeClose'), 'still here');
  assert.deepEqual((await invoke(session, 'get_handshake')).ok, handshake.ok);

  const second = await desktop.startProgram([]);
  assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null });
  await windowsTitled('Quillpost', 1);
  assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
  assert.equal(await session.execute('return window.__beforeClose'), 'still here');
});

test('a close request on the reminder window closes it and leaves the main window alone', { skip: noCloseTool }, async () => {
  await session.switchToWindow(mainHandle);
  await windowsTitled('Quillpost', 1);
  assert.deepEqual(await invoke(session, 'show_reminder', { query: '%7B%7D', height: 58 }), { ok: null });
  const [reminder] = await windowsTitled('Quillpost reminder', 1);

  await askToClose(reminder);
  await windowsTitled('Quillpost reminder', 0);
  await poll(async () => (await session.windowHandles()).length === 1, { what: 'the reminder page to go' });
  assert.equal((await desktop.viewableWindows('Quillpost')).length, 1);
  assert.equal(await session.execute('return document.visibilityState'), 'visible');

  // The label is free again: a new reminder opens.
  assert.deepEqual(await invoke(session, 'show_reminder', { query: '%7B%7D', height: 58 }), { ok: null });
  await windowsTitled('Quillpost reminder', 1);
  assert.deepEqual(await invoke(session, 'close_reminder'), { ok: null });
  await windowsTitled('Quillpost reminder', 0);
});
