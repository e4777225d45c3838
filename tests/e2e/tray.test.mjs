// The tray and the presence setting in the real program, on a desktop with no
// tray host (as under Xvfb): start-up goes on and the commands answer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Desktop, invoke, poll, reloadWithNotesSeen, sidecarRpc } from './desktop.mjs';
import { trayMenuClient } from './trayMenu.mjs';

const run = promisify(execFile);

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  // The page's own agenda stays out of the tests that set one themselves.
  await reloadWithAgenda(false);
});

// Reloads the page with the tray agenda switched on or off and waits for the
// mailbox, whose agenda feed pushes at once.
async function reloadWithAgenda(on) {
  await session.execute(`localStorage.setItem('quillpost.menuBarAgenda', '${on ? '1' : '0'}');
    localStorage.setItem('quillpost.dayPanel', '0'); return true;`);
  await reloadWithNotesSeen(session);
  await session.waitFor('return !!document.querySelector(\'main[aria-label="Mailbox"]\')', { timeout: 60_000 });
}

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

const shellJson = () => join(desktop.appDataDir, 'shell.json');

const tray = () => trayMenuClient(desktop);
const trayBusName = () => tray().busName();
const trayMenu = (name) => tray().menu(name);
const click = (name, id) => tray().click(name, id);

test('with no tray host the program still reaches its main window', async () => {
  const { stdout } = await run(
    'dbus-send',
    ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner', 'string:org.kde.StatusNotifierWatcher'],
    { env: desktop.env },
  );
  assert.match(stdout, /boolean false/);
  await poll(async () => (await desktop.viewableWindows('Quillpost')).length === 1, { what: 'the main window' });
  assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
  assert.deepEqual(await invoke(session, 'get_presence'), { ok: 'dock' });
});

test('set_presence stores the place in shell.json and refuses an unknown one', async () => {
  assert.equal(existsSync(shellJson()), false);
  assert.deepEqual(await invoke(session, 'set_presence', { show: 'both' }), { ok: 'both' });
  assert.equal(readFileSync(shellJson(), 'utf8'), '{"show":"both"}');
  assert.deepEqual(await invoke(session, 'get_presence'), { ok: 'both' });

  assert.deepEqual(await invoke(session, 'set_presence', { show: 'Dock' }), { err: 'unknown place: Dock' });
  assert.equal(readFileSync(shellJson(), 'utf8'), '{"show":"both"}');
  assert.deepEqual(await invoke(session, 'get_presence'), { ok: 'both' });
});

test('set_tray_agenda takes a valid agenda and names the bad argument otherwise', async () => {
  const items = [
    { kind: 'event', label: 'Stand_up 9:00', start: 1765612800000 },
    { kind: 'separator' },
  ];
  assert.deepEqual(await invoke(session, 'set_tray_agenda', { on: true, title: '3 events', items }), { ok: null });
  // The same agenda again (no rebuild) and the agenda turned off.
  assert.deepEqual(await invoke(session, 'set_tray_agenda', { on: true, title: '3 events', items }), { ok: null });
  assert.deepEqual(await invoke(session, 'set_tray_agenda', { on: false, items: [] }), { ok: null });

  const bad = [
    [{ kind: 'meeting', label: 'x' }], // unknown kind
    [{ kind: 'event', label: 'x' }], // no start
    [{ kind: 'join', label: 7, url: 'https://meet.test/' }], // label not text
  ];
  for (const agenda of bad) {
    const answer = await invoke(session, 'set_tray_agenda', { on: true, title: null, items: agenda });
    assert.match(answer.err ?? '', /^invalid args `items` for command `set_tray_agenda`: item 0: /, JSON.stringify(agenda));
  }
  assert.match(
    (await invoke(session, 'set_tray_agenda', { on: true, items: 'none' })).err ?? '',
    /^invalid args `items` for command `set_tray_agenda`: /,
  );
});

test('set_tray_unread takes a count and refuses a negative one', async () => {
  assert.deepEqual(await invoke(session, 'set_tray_unread', { count: 3 }), { ok: null });
  assert.deepEqual(await invoke(session, 'set_tray_unread', { count: 0 }), { ok: null });
  for (const count of [-1, 1.5, '3']) {
    const answer = await invoke(session, 'set_tray_unread', { count });
    assert.match(answer.err ?? '', /^invalid args `count` for command `set_tray_unread`: /, String(count));
  }
});

test('the tray menu as a host sees it, and its choices reach the page', async () => {
  await session.execute(`
    window.__e2eTray = [];
    return Promise.all(['tray-settings', 'tray-open-event'].map((event) =>
      window.__quillpost.listen(event, (e) => window.__e2eTray.push([event, e.payload])))).then(() => true);`);
  const items = [
    { kind: 'note', label: 'Today' },
    { kind: 'event', label: 'Stand_up 9:00', start: 1765612800000 },
    { kind: 'separator' },
  ];
  assert.deepEqual(await invoke(session, 'set_tray_agenda', { on: true, title: '1 event', items }), { ok: null });

  const name = await trayBusName();
  const menu = await poll(async () => {
    const m = await trayMenu(name);
    return m.some((e) => e.label?.includes('Stand')) && m;
  }, { what: 'the agenda in the tray menu' });
  const shape = menu.map((e) => (e.separator ? '---' : e.label));
  // dbusmenu writes a literal "_" doubled: a host shows it as it is, not as a mnemonic.
  assert.deepEqual(shape, ['Today', 'Stand__up 9:00', '---', '---', 'Open Quillpost', 'Settings\u2026', '---', 'Quit Quillpost']);
  assert.equal(menu.find((e) => e.label === 'Settings\u2026').shortcut, "[['Control', 'comma']]");

  // Closing the main window only hides it; "Settings…" brings it back.
  assert.deepEqual(await invoke(session, 'plugin:window|close'), { ok: null });
  assert.equal(await session.waitFor('return document.visibilityState === "hidden"'), true);
  await click(name, menu.find((e) => e.label === 'Settings\u2026').id);
  // The mailbox screen opens Settings on it, on their first page.
  assert.equal(
    await session.waitFor(`return document.querySelector('nav[aria-label="Settings sections"] [role="tab"][aria-selected="true"]')?.textContent === 'General'
      && document.getElementById('settings-general') !== null`),
    true,
  );
  await click(name, menu.find((e) => e.label?.startsWith('Stand')).id);
  await click(name, menu.find((e) => e.label === 'Today').id); // disabled: nothing
  const seen = await poll(
    async () => {
      const events = await session.execute('return window.__e2eTray');
      return events.length >= 2 && events;
    },
    { what: 'the tray events in the page' },
  );
  assert.deepEqual(seen, [
    ['tray-settings', null],
    ['tray-open-event', 1765612800000],
  ]);
  assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);

  // Switched off: only the fixed entries are left.
  assert.deepEqual(await invoke(session, 'set_tray_agenda', { on: false, title: null, items: [] }), { ok: null });
  const fixed = await poll(async () => {
    const m = await trayMenu(name);
    return !m.some((e) => e.label === 'Today') && m;
  }, { what: 'the agenda to leave the tray menu' });
  assert.deepEqual(fixed.map((e) => (e.separator ? '---' : e.label)), ['Open Quillpost', 'Settings\u2026', '---', 'Quit Quillpost']);
});

test("the page puts today's agenda in the tray, and choosing its event shows that day", async () => {
  const { accounts } = await sidecarRpc(session, 'calendar.events', { days: 1 });
  const account = accounts.find((a) => a.state === 'ready' && a.accountId > 0);
  const start = (Math.floor(Date.now() / 60_000) + 3) * 60_000;
  await sidecarRpc(session, 'calendar.create', {
    accountId: account.accountId,
    title: 'Tray check',
    people: [],
    start: new Date(start).toISOString(),
    end: new Date(start + 60_000 * 20).toISOString(),
    timeZone: 'UTC',
  });
  await reloadWithAgenda(true);
  const name = await trayBusName();
  const menu = await poll(async () => {
    const m = await trayMenu(name);
    return m.some((e) => e.label?.includes('Tray check')) && m;
  }, { what: "the page's agenda in the tray menu", timeout: 60_000 });
  assert.match(menu[0].label, /^In [1-3] min$/);

  assert.deepEqual(await invoke(session, 'plugin:window|close'), { ok: null });
  assert.equal(await session.waitFor('return document.visibilityState === "hidden"'), true);
  await click(name, menu.find((e) => e.label?.includes('Tray check')).id);
  assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
  await session.waitFor('return !!document.querySelector(\'[role="region"][aria-label="Day"]\')', { timeout: 30_000 });
  await reloadWithAgenda(false);
});
