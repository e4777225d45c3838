// The update checker's state as the page reads it from the real program
// (its first check is a minute after start, so it is still idle here).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, invoke } from './desktop.mjs';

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

test('update_status answers the idle status with its keys in order', async () => {
  // Key order is read in the page: WebDriver's own JSON does not keep it.
  const answer = await session.execute(`
    return window.__quillpost.invoke('update_status', {}).then((value) => ({ keys: Object.keys(value), value }));`);
  assert.deepEqual(answer.keys, ['current', 'kind', 'state', 'version', 'error', 'downloadUrl']);
  const { kind, ...rest } = answer.value;
  assert.equal(typeof kind, 'string');
  assert.deepEqual(rest, { current: '0.5.0', state: 'idle', version: null, error: null, downloadUrl: null });
});

test('the page may listen for "update-status"', async () => {
  assert.deepEqual(await invoke(session, 'plugin:event|listen', { event: 'update-status', handler: 4242 }), {
    ok: 4242,
  });
  assert.deepEqual(await invoke(session, 'plugin:event|unlisten', { event: 'update-status', eventId: 4242 }), {
    ok: null,
  });
  assert.equal(
    await session.execute(
      "return window.__quillpost.listen('update-status', () => {}).then((stop) => typeof stop, (e) => 'refused: ' + e);",
    ),
    'function',
  );
});
