// Settings' parts in the real program under Xvfb: new mail while the window is
// hidden reaches a notification service on the test's own session bus (and
// none comes for a muted account), what's new opens by itself after an update
// but not once it was closed, and the Google sign-in link's Copy fills the
// desktop's clipboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { Desktop, poll, sidecarRpc } from './desktop.mjs';

const run = promisify(execFile);

// The notification service stand-in; `shown` lists what it was asked to show.
async function startNotificationService(desktop) {
  const path = process.env.QP_E2E_NOTIFICATIONS;
  assert.ok(path, 'QP_E2E_NOTIFICATIONS is not set (the notification service stand-in)');
  const child = spawn(path, [], { env: desktop.env, stdio: ['ignore', 'pipe', 'inherit'] });
  desktop.children.push(child);
  const lines = [];
  let text = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    text += chunk;
    const parts = text.split('\n');
    text = parts.pop();
    lines.push(...parts);
  });
  await poll(() => lines.includes('ready') || child.exitCode !== null, { what: 'the notification service' });
  assert.ok(lines.includes('ready'), 'the notification service ended early');
  return { shown: () => lines.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l)), child };
}

// Marks the document, then reloads it; `mailboxShown` waits for the new one.
const reload = (before = '') =>
  `${before}; window.qpOldPage = true; location.reload(); return true`;
const mailboxShown = 'return !window.qpOldPage && document.querySelector(\'main[aria-label="Mailbox"]\') !== null';

// `seen`: the running version's notes count as seen, so what's new stays shut
// (a fresh profile has seen none, and the page would open over the mailbox).
async function withDesktop(args, body, { seen = true } = {}) {
  const desktop = await Desktop.start();
  let session;
  try {
    const links = desktop.registerLinkOpener();
    const service = await startNotificationService(desktop);
    session = await desktop.open(args);
    await session.waitFor('return document.documentElement.dataset.booted === "1"', { timeout: 30_000 });
    await session.waitFor(mailboxShown, { timeout: 30_000 });
    if (seen) {
      await session.execute(
        reload("localStorage.setItem('quillpost.seenVersion', await window.__quillpost.invoke('plugin:app|version', {}))"),
      );
      await session.waitFor(mailboxShown, { timeout: 30_000 });
    }
    await body({ desktop, session, service, links });
  } finally {
    await session?.delete().catch(() => {});
    await desktop.stop();
  }
}

test('new mail while the window is hidden reaches the notification service, except for a muted account', async () => {
  await withDesktop(['--hidden'], async ({ session, service }) => {
    assert.equal(await session.execute('return document.visibilityState'), 'hidden');
    const first = await sidecarRpc(session, 'dev.deliver');
    assert.ok(first.threadId);
    const [shown] = await poll(() => (service.shown().length > 0 ? service.shown() : null), {
      timeout: 20_000,
      what: 'the first notification',
    });
    assert.equal(shown.app, 'Quillpost');
    assert.ok(shown.summary.length > 0);
    assert.ok(shown.body.length > 0);

    // Muted: nothing; unmuted again, the next one comes, and only it.
    await session.execute('localStorage.setItem("quillpost.notifyMuted", "[1]"); return true');
    await sidecarRpc(session, 'dev.deliver');
    await session.execute('localStorage.setItem("quillpost.notifyMuted", "[]"); return true');
    await sidecarRpc(session, 'dev.deliver');
    await poll(() => service.shown().length >= 2, { timeout: 20_000, what: 'the second notification' });
    // The muted delivery came before the last one, so its notification would be in by now.
    assert.equal(service.shown().length, 2);
  });
});

test("what's new opens by itself after an update from an older seen version, and not after it was closed", async () => {
  await withDesktop([], async ({ session }) => {
    await session.execute(reload('localStorage.setItem("quillpost.seenVersion", "0.4.0")'));
    await session.waitFor(mailboxShown, { timeout: 30_000 });
    const opened = await session.waitFor(
      `const page = document.querySelector('[role="dialog"][aria-label="What\\'s new"]');
       return page && { heading: page.querySelector('h2')?.textContent, fresh: page.querySelectorAll('[aria-label="new"]').length };`,
      { timeout: 20_000 },
    );
    assert.deepEqual(opened, { heading: 'Quillpost 0.5.0', fresh: 1 });
    // The start screen steps aside first: wait until the button itself is under its centre.
    const close = '[role="dialog"] [aria-label="Back to mail"], [role="dialog"] [aria-label="Close what\'s new"]';
    await session.waitFor(
      `return [...document.querySelectorAll(arguments[0])].some((b) => {
         const box = b.getBoundingClientRect();
         return box.width > 0 && b.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
       })`,
      { args: [close] },
    );
    const index = await session.execute(
      `return [...document.querySelectorAll(arguments[0])].findIndex((b) => {
         const box = b.getBoundingClientRect();
         return box.width > 0 && b.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
       })`,
      [close],
    );
    await session.click((await session.findElements(close))[index]);
    await session.waitFor('return document.querySelector(\'[role="dialog"][aria-label="What\\\'s new"]\') === null');
    assert.equal(await session.execute('return localStorage.getItem("quillpost.seenVersion")'), '0.5.0');

    await session.execute(reload());
    await session.waitFor(mailboxShown, { timeout: 30_000 });
    // The page asked the shell for its version at mount; the shell answers in
    // turn, so once a later ask is answered that one was too, and a frame on
    // the page, a few turns of its event loop later, would show what it opened.
    await session.execute(
      `await window.__quillpost.invoke('plugin:app|version', {});
       for (let turn = 0; turn < 3; turn++) await new Promise((r) => setTimeout(r, 0));
       return true`,
    );
    assert.equal(await session.execute('return document.querySelector(\'[role="dialog"]\') === null'), true);
  }, { seen: false });
});

test("Copy puts the Google sign-in link on the desktop's clipboard", async () => {
  await withDesktop([], async ({ desktop, session, links }) => {
    await session.waitFor('return document.querySelector(\'[role="option"][data-thread-id]\') !== null', { timeout: 30_000 });
    // The palette by its key, then its entry.
    await session.execute(
      `document.activeElement?.blur();
       window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', code: 'KeyK', ctrlKey: true, bubbles: true }));
       return true`,
    );
    const input = 'input[placeholder="Type a command or search…"]';
    await session.waitFor(`return document.querySelector('${input}') !== null`);
    await session.execute(
      `const input = document.querySelector(arguments[0]);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'Add an account');
       input.dispatchEvent(new Event('input', { bubbles: true }));
       return true`,
      [input],
    );
    const byText = (selector, text) =>
      session.waitFor(
        `return [...document.querySelectorAll(arguments[0])].some((e) => e.textContent.trim() === arguments[1])`,
        { args: [selector, text] },
      );
    const clickText = async (selector, text) => {
      await byText(selector, text);
      const index = await session.execute(
        `return [...document.querySelectorAll(arguments[0])].findIndex((e) => e.textContent.trim() === arguments[1])`,
        [selector, text],
      );
      const elements = await session.findElements(selector);
      await session.click(elements[index]);
    };
    await clickText('button[data-row]', 'Add an account');
    await clickText('button', 'Continue with Google');
    await clickText('button', "Browser didn't open?");
    const link = await session.waitFor('return document.querySelector(\'input[aria-label="Google sign-in link"]\')?.value');
    assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/consent\?state=[0-9a-f]{64}$/);
    // The sidecar handed the same page to the desktop's opener.
    await poll(() => links().includes(link), { timeout: 10_000, what: 'the consent page at the desktop opener' });
    await clickText('button', 'Copy');
    await byText('button', 'Copied');
    const clipboard = await poll(
      async () => {
        const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard'], { env: desktop.env, timeout: 5000 }).catch(
          () => ({ stdout: '' }),
        );
        return stdout === link ? stdout : null;
      },
      { timeout: 10_000, what: 'the link on the clipboard' },
    );
    assert.equal(clipboard, link);
    await clickText('button', 'Cancel');
    await session.waitFor('return document.querySelector(\'[aria-label="Signing in to Google"]\') === null');
  });
});

test('a pick made while the window is hidden gives one desktop notification', async () => {
  await withDesktop(['--hidden'], async ({ session, service }) => {
    const start = (Math.floor(Date.now() / 3_600_000) + 26) * 3_600_000;
    await sidecarRpc(session, 'offers.create', {
      accountId: 1,
      base: 'https://pick.quillpost.invalid',
      title: 'Kiln tour',
      from: 'Maya',
      slots: [{ start, end: start + 1_800_000 }],
      video: '',
    });
    const pick = await sidecarRpc(session, 'dev.pick', {});
    assert.equal(pick.state, 'ask');
    const picks = () => service.shown().filter((n) => n.body.includes('"Kiln tour"'));
    const [shown] = await poll(() => (picks().length > 0 ? picks() : null), { timeout: 20_000, what: 'the pick notification' });
    assert.match(shown.summary, /^Book .* with sam\.rivera@pick\.test\?$/);
    // The page reads the notices again every few seconds; mail notified after
    // a later reading shows the pick was told only once.
    await poll(async () => (await session.execute('return localStorage.getItem("quillpost.picksTold")'))?.includes(pick.pickId), {
      what: 'the pick recorded as told',
    });
    const before = service.shown().length;
    await sidecarRpc(session, 'dev.deliver');
    await poll(() => service.shown().length > before, { timeout: 20_000, what: 'the mail notification' });
    assert.equal(picks().length, 1);
  });
});
