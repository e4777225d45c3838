// The embedded page connects to the sidecar with the handshake the shell
// hands it, and finds it again after the shell restarted a sidecar that died.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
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

// What the connection gate shows: the mailbox, or the start card's status line.
const gate = `
  if (document.querySelector('main[aria-label="Mailbox"]')) return 'mailbox';
  return document.querySelector('[role=status]')?.textContent ?? null;`;

const mailboxShown = `const g = (() => {${gate}})(); return g === 'mailbox' && g;`;
const mailboxGone = `const g = (() => {${gate}})(); return g !== 'mailbox' && g;`;

const runtimeFile = () => join(desktop.appDataDir, 'runtime.json');
const readRuntime = () => {
  try {
    return JSON.parse(readFileSync(runtimeFile(), 'utf8'));
  } catch {
    return null;
  }
};

test('the page takes its handshake from the shell and mounts the mailbox', async () => {
  assert.equal(await session.waitFor(mailboxShown, { timeout: 30_000 }), 'mailbox');
  // Outside the shell the page would ask its origin for "/__handshake"; here
  // that is only the start page again, so the address came from get_handshake.
  assert.equal(
    await session.execute(`
      return fetch('/__handshake').then((r) => r.headers.get('content-type'), () => 'unreachable');`),
    'text/html',
  );
});

test('a killed sidecar shows the start card, is started again, and the page reconnects', async () => {
  const first = readRuntime();
  assert.ok(first?.pid, 'no sidecar pid in runtime.json');
  const started = Date.now();
  process.kill(first.pid, 'SIGKILL');

  assert.equal(
    await session.waitFor(mailboxGone, { timeout: 30_000 }),
    'Starting Quillpost…',
  );

  const second = await poll(() => {
    const now = readRuntime();
    return now?.pid && now.pid !== first.pid && now;
  }, { timeout: 60_000, what: 'a new sidecar' });
  assert.ok(second.token !== first.token, 'the new sidecar kept the old token');
  // The shell hands out the new sidecar's address once it has read it.
  await poll(async () => (await invoke(session, 'get_handshake')).ok?.pid === second.pid, {
    what: 'the shell to hand out the new handshake',
  });

  assert.equal(
    await session.waitFor(mailboxShown, { timeout: 30_000 }),
    'mailbox',
  );
  assert.ok(Date.now() - started < 30_000);

  const log = readFileSync(join(desktop.appDataDir, 'sidecar.log'), 'utf8');
  assert.ok(log.includes('[shell] sidecar exited (code '), 'no exit line in sidecar.log');
  assert.ok(log.includes('[shell] starting the sidecar again'), 'no restart line in sidecar.log');
  for (const { token } of [first, second]) assert.ok(!log.includes(token), 'sidecar.log carries a token');
  assert.ok(existsSync(runtimeFile()));
});
