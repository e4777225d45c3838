// Onboarding in the real program under Xvfb: with an empty store the gate
// shows it; finishing it stores the running version as seen, so what's new
// stays closed at the next start of the same version.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, invoke, sidecarRpc } from './desktop.mjs';

const heading = (text) => ({
  script: 'return [...document.querySelectorAll("h1")].some((h) => h.textContent === arguments[0])',
  args: [text],
});

// Clicks the button reading `text` once it is enabled and nothing lies over its centre.
async function press(session, text) {
  const find = `const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
    if (!b) return false;
    const box = b.getBoundingClientRect();
    return box.width > 0 && b.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));`;
  await session.waitFor(find, { args: [text], timeout: 60_000 });
  await session.execute(
    `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0] && !b.disabled).click(); return true`,
    [text],
  );
}

async function waitHeading(session, text) {
  const { script, args } = heading(text);
  await session.waitFor(script, { args, timeout: 60_000 });
}

const mailboxShown = 'return document.querySelector(\'main[aria-label="Mailbox"]\') !== null';

test('finishing onboarding stores the running version as seen; the next start opens on the mailbox alone', async () => {
  const desktop = await Desktop.start({ env: { QUILLPOST_DEMO: 'empty' } });
  let session;
  try {
    session = await desktop.open();
    await press(session, 'Get started');
    await waitHeading(session, 'Add your mail');
    // However the account comes, the account step's poll is what moves on.
    await sidecarRpc(session, 'auth.icloud', { email: 'maya.l@icloud.com', password: 'abcd-efgh-ijkl-mnop' });
    await waitHeading(session, 'Your mail is here');
    await press(session, 'Continue');
    await waitHeading(session, 'AI (optional)');
    await press(session, 'Skip');
    await waitHeading(session, 'Make it yours');
    await press(session, 'Continue');
    await waitHeading(session, 'Stay in the loop');
    await press(session, 'Continue');
    await waitHeading(session, 'A few keys');
    await press(session, 'Open Arrivals');
    await session.waitFor(mailboxShown, { timeout: 60_000 });
    const { ok: version } = await invoke(session, 'plugin:app|version');
    assert.ok(version);
    assert.equal(await session.execute('return localStorage.getItem("quillpost.seenVersion")'), version);

    // The next start of the same version.
    await session.delete();
    await desktop.instanceGone();
    session = await desktop.open();
    await session.waitFor(mailboxShown, { timeout: 60_000 });
    // Once a later ask for the version is answered, the page's own was too,
    // and a few turns of its event loop later what's new would be open.
    await session.execute(
      `await window.__quillpost.invoke('plugin:app|version', {});
       for (let turn = 0; turn < 3; turn++) await new Promise((r) => setTimeout(r, 0));
       return true`,
    );
    assert.equal(await session.execute('return document.querySelector(\'[role="dialog"]\') === null'), true);
  } finally {
    await session?.delete().catch(() => {});
    await desktop.stop();
  }
});
