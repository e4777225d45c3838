// One running instance per user: a second start hands over to it and ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop } from './desktop.mjs';

const socketName = 'com.ormundhale.quillpost.sock';

test('a second start ends with 0 and brings the running main window forward', async () => {
  const desktop = await Desktop.start();
  let session;
  try {
    session = await desktop.open(['--hidden']);
    await session.waitFor('return document.documentElement.dataset.booted === "1"');
    assert.equal(await session.execute('return document.visibilityState'), 'hidden');

    const second = await desktop.startProgram(['--hidden', 'ignored-argument']);
    assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null });

    assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
    // The second start made no window of its own.
    assert.equal((await desktop.viewableWindows('Quillpost')).length, 1);
  } finally {
    await session?.delete().catch(() => {});
    await desktop.stop();
  }
});

test('a socket left by a dead instance does not keep the program from starting', async () => {
  const desktop = await Desktop.start();
  let session;
  try {
    // A process that listens on the socket and dies without cleaning up.
    const path = join(desktop.dirs.runtime, socketName);
    const squatter = spawn(process.execPath, ['-e', `require('net').createServer().listen(${JSON.stringify(path)})`]);
    while (!existsSync(path)) await new Promise((r) => setTimeout(r, 50));
    squatter.kill('SIGKILL');
    await new Promise((r) => squatter.once('exit', r));
    assert.ok(existsSync(path));

    session = await desktop.open();
    await session.waitFor('return document.documentElement.dataset.booted === "1"');
    assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
  } finally {
    await session?.delete().catch(() => {});
    await desktop.stop();
  }
});
