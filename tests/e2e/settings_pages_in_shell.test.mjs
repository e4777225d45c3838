// Settings pages in the real program under Xvfb: the tray's "Settings…" opens
// General, the start-at-login switch writes and removes the autostart entry,
// Check for updates runs the checker and the row shows its result, and the
// unread count reaches docks as a launcher-entry signal on the session bus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop, poll, sidecarRpc } from './desktop.mjs';
import { trayMenuClient } from './trayMenu.mjs';

const mailboxShown = 'return !window.qpOldPage && document.querySelector(\'main[aria-label="Mailbox"]\') !== null';
const tabs = 'nav[aria-label="Settings sections"] [role="tab"]';
const generalShown = `return document.querySelector('${tabs}[aria-selected="true"]')?.textContent === 'General'
  && document.getElementById('settings-general') !== null`;

// The program on a fresh desktop with what's new marked seen, so nothing
// opens over the mailbox; `before` runs once the desktop is up.
async function withProgram(body, { before } = {}) {
  const desktop = await Desktop.start();
  let session;
  try {
    const extra = before ? await before(desktop) : undefined;
    session = await desktop.open();
    await session.waitFor('return document.documentElement.dataset.booted === "1"', { timeout: 30_000 });
    await session.waitFor(mailboxShown, { timeout: 30_000 });
    await session.execute(
      `localStorage.setItem('quillpost.seenVersion', await window.__quillpost.invoke('plugin:app|version', {}));
       window.qpOldPage = true; location.reload(); return true`,
    );
    await session.waitFor(mailboxShown, { timeout: 30_000 });
    await body({ desktop, session, extra });
  } finally {
    await session?.delete().catch(() => {});
    await desktop.stop();
  }
}

async function openFromTray(desktop, session) {
  const tray = trayMenuClient(desktop);
  const name = await poll(() => tray.busName().catch(() => null), { what: 'the tray menu on the bus' });
  const item = (await tray.menu(name)).find((e) => e.label === 'Settings\u2026');
  assert.ok(item, 'the tray menu has "Settings…"');
  await tray.click(name, item.id);
  await session.waitFor(generalShown, { timeout: 30_000 });
}

// Clicks the element once nothing lies over its centre (the start screen
// steps aside after a reload).
async function clickOnTop(session, css) {
  await session.waitFor(
    `const el = document.querySelector(arguments[0]);
     if (!el) return false;
     const box = el.getBoundingClientRect();
     return box.width > 0 && el.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));`,
    { args: [css], timeout: 30_000 },
  );
  await session.click(await session.findElement(css));
}

const clickTab = (session, title) =>
  session.execute(
    `const tab = [...document.querySelectorAll('${tabs}')].find((t) => t.textContent === arguments[0]);
     tab.click(); return true`,
    [title],
  );

// The help line of the settings row whose label is `label`.
const rowHelp = (session, label) =>
  session.execute(
    `const row = [...document.querySelectorAll('[data-settings-row]')].find((r) => r.querySelector('.truncate')?.textContent === arguments[0]);
     return row ? row.querySelector('.text-muted')?.textContent ?? '' : null`,
    [label],
  );

test("the tray's Settings… opens General, and start at login writes and removes the autostart entry", async () => {
  await withProgram(async ({ desktop, session }) => {
    await openFromTray(desktop, session);
    assert.equal(await rowHelp(session, 'Start at login'), 'Opens hidden at login and starts fetching.');
    const entry = join(desktop.dirs.config, 'autostart', 'quillpost.desktop');
    assert.equal(existsSync(entry), false);
    const toggle = '[role="switch"][aria-label="Start at login"]';
    assert.equal(await session.execute(`return document.querySelector('${toggle}').getAttribute('aria-checked')`), 'false');

    await clickOnTop(session, toggle);
    await poll(() => existsSync(entry), { what: 'the autostart entry' });
    assert.match(readFileSync(entry, 'utf8'), /^Exec=.*quillpost.* --hidden$/m);
    await session.waitFor(`return document.querySelector('${toggle}').getAttribute('aria-checked') === 'true'`);

    await clickOnTop(session, toggle);
    await poll(() => !existsSync(entry), { what: 'the autostart entry to go' });
    await session.waitFor(`return document.querySelector('${toggle}').getAttribute('aria-checked') === 'false'`);
  });
});

test('Check for updates runs the checker and the version row shows what it found', async () => {
  await withProgram(async ({ desktop, session }) => {
    await openFromTray(desktop, session);
    const label = await session.waitFor(
      `return [...document.querySelectorAll('[data-settings-row] .truncate')].map((e) => e.textContent).find((t) => t.startsWith('Quillpost '))`,
      { timeout: 20_000 },
    );
    const idle = 'Quillpost checks every hour and links to new versions; a .deb install cannot replace itself.';
    assert.equal(await rowHelp(session, label), idle);
    await session.execute(
      `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Check for updates').click(); return true`,
    );
    // No update server answers here: the check ends in a result that the row states.
    const result = await poll(
      async () => {
        const help = await rowHelp(session, label);
        return help && help !== idle && help !== 'Checking for a new version…' ? help : null;
      },
      { timeout: 60_000, what: 'the result of the check' },
    );
    assert.match(result, /^(The last check failed: .+\.|This is the latest version\.|Version .+ is out\. Install the new \.deb over this one\.)$/);
    const status = await session.execute("return window.__quillpost.invoke('update_status', {})");
    assert.notEqual(status.state, 'idle');
  });
});

// Every launcher-entry update the bus carries, as dbus-monitor prints them.
function startMonitor(desktop) {
  const monitor = spawn(
    'dbus-monitor',
    ['--address', desktop.busAddress, "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"],
    { stdio: ['ignore', 'pipe', 'ignore'] },
  );
  desktop.children.push(monitor);
  let text = '';
  monitor.stdout.setEncoding('utf8');
  monitor.stdout.on('data', (chunk) => (text += chunk));
  return {
    updates() {
      return text
        .split(/^signal /m)
        .filter((block) => block.includes('member=Update'))
        .map((block) => ({
          uri: block.match(/string "(application:\/\/[^"]*)"/)?.[1],
          count: Number(block.match(/string "count"\s+variant\s+int64 (\d+)/)?.[1]),
          visible: block.match(/string "count-visible"\s+variant\s+boolean (\w+)/)?.[1] === 'true',
        }));
    },
  };
}

test('the unread count reaches docks as a launcher-entry signal, and the badge switch hides it', async () => {
  await withProgram(
    async ({ desktop, session, extra: monitor }) => {
      const shown = (u) => u.uri === 'application://quillpost.desktop' && u.visible && u.count > 0;
      const first = await poll(() => monitor.updates().findLast(shown), { what: 'a launcher-entry count' });

      // New unread mail raises the count on the icon.
      await sidecarRpc(session, 'dev.deliver');
      await poll(() => monitor.updates().some((u) => shown(u) && u.count === first.count + 1), {
        what: 'the count after new mail',
      });

      // Switched off in Settings, the count is hidden.
      await openFromTray(desktop, session);
      await clickTab(session, 'Notifications');
      const badge = '[role="switch"][aria-label="Unread count on the app icon"]';
      await session.waitFor(`return document.querySelector('${badge}') !== null`);
      const before = monitor.updates().length;
      await clickOnTop(session, badge);
      await poll(() => monitor.updates().slice(before).some((u) => !u.visible), { what: 'the count to be hidden' });
      assert.equal(await session.execute('return localStorage.getItem("quillpost.dockBadge")'), '0');
    },
    { before: (desktop) => startMonitor(desktop) },
  );
});
