// The update checker's state as the page reads it from the real program
// (its first check is a minute after start, so it is still idle here).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop, invoke, poll } from './desktop.mjs';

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
  // A .deb cannot replace itself: this build links to new versions.
  assert.deepEqual(answer.value, {
    current: '0.5.0',
    kind: 'package',
    state: 'idle',
    version: null,
    error: null,
    downloadUrl: null,
  });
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

// The sidecar's own record of itself, once it has written one.
function sidecarRecord(desktop) {
  try {
    return JSON.parse(readFileSync(join(desktop.appDataDir, 'runtime.json'), 'utf8'));
  } catch {
    return null;
  }
}
const parentOf = (pid) => Number(readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
const argumentsOf = (pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
// A zombie is still there: nobody has reaped it.
const gone = (pid) => !existsSync(`/proc/${pid}`);
const stateOf = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '')[0];
// The children of `pid` as [pid, name, state].
function childrenOf(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (parentOf(Number(entry)) !== pid) continue;
      out.push([Number(entry), readFileSync(`/proc/${entry}/comm`, 'utf8').trim(), stateOf(Number(entry))]);
    } catch {
      // ended meanwhile
    }
  }
  return out;
}

test('update_restart with nothing waiting stops the sidecar and starts the program again with its arguments', async () => {
  const own = await Desktop.start();
  let page;
  let shell;
  try {
    page = await own.open(['--hidden']);
    await page.waitFor('return document.documentElement.dataset.booted === "1"');
    const first = await poll(() => sidecarRecord(own)?.pid, { what: 'the first sidecar' });
    shell = parentOf(first);
    const args = argumentsOf(shell);
    assert.ok(args.includes('--hidden'), args.join(' '));
    const before = childrenOf(shell);
    assert.ok(before.some(([, name]) => /^WebKit/.test(name)), JSON.stringify(before));

    // Neither the call nor the driver's request may answer: the program is replaced before they could.
    await page.execute('window.__quillpost.invoke("update_restart", {}); return true;').catch(() => {});
    const second = await poll(
      () => {
        const pid = sidecarRecord(own)?.pid;
        return pid && pid !== first && pid;
      },
      { timeout: 60_000, what: 'a sidecar of the restarted program' },
    );
    // Every child of the program before, the sidecar and the web processes,
    // is gone: ended and reaped, not left over as a zombie of the new start.
    await poll(() => before.every(([pid]) => gone(pid)), {
      timeout: 30_000,
      what: `the old children to go (${JSON.stringify(childrenOf(shell))})`,
    });
    assert.deepEqual(childrenOf(shell).filter(([, , state]) => state === 'Z'), []);
    // Started again in place: the same process runs the program anew, with the same arguments.
    assert.equal(parentOf(second), shell);
    assert.deepEqual(argumentsOf(shell), args);
    assert.match(readFileSync(`/proc/${shell}/comm`, 'utf8'), /quillpost/);
    // "--hidden" again: no window, yet the restarted program holds the single-instance claim.
    assert.equal((await own.viewableWindows('Quillpost')).length, 0);
    const handedOver = await own.startProgram([]);
    assert.deepEqual({ code: handedOver.code, signal: handedOver.signal }, { code: 0, signal: null });
    await poll(async () => (await own.viewableWindows('Quillpost')).length === 1, { what: 'the main window' });
  } finally {
    await page?.delete().catch(() => {});
    if (shell) {
      try {
        process.kill(shell, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    await own.stop();
  }
});
