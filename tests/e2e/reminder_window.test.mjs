// The reminder pop-up's page in the real program: the card it is given, its
// own commands, and its buttons. (windows.test.mjs checks the window itself.)
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, invoke, poll, reloadWithNotesSeen, sidecarRpc } from './desktop.mjs';

let desktop;
let session;
let mainHandle;
let openedLines; // the addresses the desktop link opener was given

before(async () => {
  desktop = await Desktop.start();
  openedLines = desktop.registerLinkOpener();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  mainHandle = await session.windowHandle();
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

afterEach(async () => {
  await session.switchToWindow(mainHandle);
  await invoke(session, 'close_reminder');
  await reminderWindows(0);
});

function card(overrides = {}) {
  const now = Date.now();
  return {
    key: 'k',
    title: 'Standup',
    start: now + 60_000,
    end: now + 1_800_000,
    url: 'https://meet.test/x',
    colour: '#3b82f6',
    place: '',
    ...overrides,
  };
}

// Waits until `count` reminder windows are on the screen and WebDriver knows
// `count` + 1 pages; returns the reminder's handle, if any.
async function reminderWindows(count) {
  await poll(async () => (await desktop.viewableWindows('Quillpost reminder')).length === count, {
    what: `${count} reminder windows`,
  });
  const handles = await poll(async () => {
    const all = await session.windowHandles();
    return all.length === count + 1 && all;
  }, { what: `${count + 1} window handles` });
  return handles.find((h) => h !== mainHandle);
}

// Shows `c` from the main window and switches WebDriver to its page once the card is drawn.
async function showCard(c) {
  const query = encodeURIComponent(JSON.stringify(c));
  assert.deepEqual(await invoke(session, 'show_reminder', { query, height: 58 }), { ok: null });
  await session.switchToWindow(await reminderWindows(1));
  await session.waitFor('return !!document.querySelector(\'button[title="Open Quillpost"]\')');
  return query;
}

// A page-side click that lets the script end before the window may go.
function clickLater(selector) {
  return session.execute(
    'const el = document.querySelector(arguments[0]); setTimeout(() => el.click(), 0); return !!el;',
    [selector],
  );
}

const buttonWithText = (text) =>
  `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;

test('the reminder window loads the query as given and draws its card', async () => {
  const query = await showCard(card({ url: null, place: 'Room 4' }));
  assert.equal(await session.url(), `quillpost://localhost/index.html?reminder=${query}`);
  const drawn = await session.execute(`
    const open = document.querySelector('button[title="Open Quillpost"]');
    const [title, when] = [...open.children].map((s) => s.textContent);
    const stripe = open.previousElementSibling;
    return { title, when, stripe: getComputedStyle(stripe).backgroundColor,
             buttons: [...document.querySelectorAll('button')].map((b) => b.textContent.trim()).filter(Boolean) };`);
  assert.equal(drawn.title, 'Standup');
  assert.match(drawn.when, /^In 1 min · .* · Room 4$/);
  assert.equal(drawn.stripe, 'rgb(59, 130, 246)');
  // Without a meeting link: no Join, and the place shows instead.
  assert.equal(drawn.buttons.includes('Join'), false);
  assert.equal(await session.execute('return !!document.querySelector(\'button[aria-label="Close"]\')'), true);
  // No mail client in the pop-up.
  assert.equal(await session.execute('return document.querySelector(\'main[aria-label="Mailbox"]\')'), null);
});

test('the reminder page calls its own commands and nothing of the main window', async () => {
  await showCard(card());
  assert.deepEqual(await invoke(session, 'reminder_join', { url: 'mailto:someone@meet.test' }), {
    err: 'not a web link',
  });
  assert.deepEqual(await invoke(session, 'reminder_step_back'), { ok: null });
  const refused = await invoke(session, 'get_handshake');
  assert.match(refused.err ?? '', /^get_handshake not allowed on window "reminder", webview "reminder", URL: quillpost:\/\/localhost\/index\.html$/);
  // A refused link leaves the card up.
  assert.equal((await desktop.viewableWindows('Quillpost reminder')).length, 1);
});

test('Join closes the card and hands the meeting link to the desktop once', async () => {
  await showCard(card());
  assert.equal(await session.execute(`return !!${buttonWithText('Join')}`), true);
  await session.execute(`const b = ${buttonWithText('Join')}; setTimeout(() => b.click(), 0); return true;`);
  await session.switchToWindow(mainHandle);
  await reminderWindows(0);
  await poll(() => openedLines().length > 0, { what: 'the link opener to run' });
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(openedLines(), ['https://meet.test/x']);
});

test('Open Quillpost closes the card and shows the hidden main window', async () => {
  assert.deepEqual(await invoke(session, 'plugin:window|close'), { ok: null });
  await poll(async () => (await desktop.viewableWindows('Quillpost')).length === 0, { what: 'the main window to hide' });

  await showCard(card());
  assert.equal(await clickLater('button[title="Open Quillpost"]'), true);
  await session.switchToWindow(mainHandle);
  await reminderWindows(0);
  await poll(async () => (await desktop.viewableWindows('Quillpost')).length === 1, { what: 'the main window' });
  assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
});

test('Close closes the card and keeps it closed for the main window', async () => {
  await showCard(card({ url: null }));
  assert.equal(await session.execute(`return !!${buttonWithText('Join')}`), false);
  assert.equal(await clickLater('button[aria-label="Close"]'), true);
  await session.switchToWindow(mainHandle);
  await reminderWindows(0);
  const closed = await session.execute('return Object.keys(JSON.parse(localStorage.getItem("quillpost.closedReminders") ?? "{}"))');
  assert.deepEqual(closed, ['k']);
});

test('a reminder due while the main window is hidden opens the reminder window, and its Close clears the main card', async () => {
  const { accounts } = await sidecarRpc(session, 'calendar.events', { days: 1 });
  const account = accounts.find((a) => a.state === 'ready' && a.accountId > 0);
  const start = (Math.floor(Date.now() / 60_000) + 3) * 60_000;
  await sidecarRpc(session, 'calendar.create', {
    accountId: account.accountId,
    title: 'Kiln check',
    people: [],
    start: new Date(start).toISOString(),
    end: new Date(start + 20 * 60_000).toISOString(),
    timeZone: 'UTC',
    reminders: [10],
  });
  assert.deepEqual(await invoke(session, 'plugin:window|close'), { ok: null });
  await poll(async () => (await desktop.viewableWindows('Quillpost')).length === 0, { what: 'the main window to hide' });
  // The hidden page starts again and reads the calendars at once.
  await reloadWithNotesSeen(session);
  await session.switchToWindow(await reminderWindows(1));
  await session.waitFor('return document.querySelector(\'button[title="Open Quillpost"]\')?.textContent.includes("Kiln check")', { timeout: 30_000 });
  assert.equal(await clickLater('button[aria-label="Close"]'), true);
  await session.switchToWindow(mainHandle);
  await reminderWindows(0);
  // The main window's stack reads the closed key from the shared storage at its next tick.
  const keys = await session.execute(
    'return ["quillpost.firedReminders", "quillpost.closedReminders"].map((k) => Object.keys(JSON.parse(localStorage.getItem(k) ?? "{}")))',
  );
  const key = `${account.accountId}:`;
  assert.equal(keys[0].filter((k) => k.startsWith(key) && k.endsWith(`:${start}:10`)).length, 1);
  assert.equal(keys[1].filter((k) => k.startsWith(key) && k.endsWith(`:${start}:10`)).length, 1);
  assert.equal(
    await session.execute('return document.querySelector(\'[role="region"][aria-label="Event reminders"]\')?.textContent.includes("Kiln check") ?? false'),
    false,
  );
});
