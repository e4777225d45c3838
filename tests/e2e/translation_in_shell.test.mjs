// Translation inside the real program under Xvfb with a Finnish locale:
// with nothing stored the page's language, and so the translation target, is
// Finnish; and a right-click on a selection in a message frame reaches the
// reader's menu through the shell, whose "Translate selection" opens the popover.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { Desktop, reloadAndOpenThread, sidecarRpc } from './desktop.mjs';

let desktop;
let session;
let added;

const rpc = (method, params) => sidecarRpc(session, method, params);
const frameSelector = () => `iframe[data-email-frame][title="${added.messageId}"]`;
const translateButton = 'button[aria-label="Translate (the selected text, or the whole email)"]';

before(async () => {
  desktop = await Desktop.start({ env: { LANG: 'fi_FI.UTF-8' } });
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  await session.waitFor('return document.querySelector(\'[role="option"][data-thread-id]\') !== null', { timeout: 30_000 });
  await rpc('dev.setAi', {});
  added = await rpc('dev.addThread', {
    subject: 'Angebot für die Piktogramme',
    fromName: 'Henrik Vogel',
    fromEmail: 'h.vogel@example.de',
    html: '<p id="greeting">Hallo Maya, wir haben das Angebot für dich und die Piktogramme mit den Farben.</p>',
    text: 'Hallo Maya, wir haben das Angebot für dich und die Piktogramme mit den Farben.',
  });
  // The AI switch and the new thread are read when the page starts.
  await reloadAndOpenThread(session, added.threadId);
  await session.waitFor(
    `return /Hallo Maya/.test(document.querySelector('${frameSelector()}')?.contentDocument?.body?.innerText ?? '')`,
  );
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

test('with a Finnish locale and nothing stored, the page speaks Finnish and mail is translated into Finnish', async () => {
  assert.equal(await session.execute('return navigator.language'), 'fi-FI');
  assert.equal(await session.execute('return localStorage.getItem("quillpost.translateTo")'), null);
  await session.click(await session.findElement(translateButton));
  const shown = await session.waitFor(
    `const bar = [...document.querySelectorAll('[role="status"]')].find((s) => s.textContent.includes('Translated from'));
     return bar && { bar: bar.textContent, text: document.body.innerText };`,
    { timeout: 30_000 },
  );
  assert.match(shown.bar, /Translated from German\./);
  assert.match(shown.text, /\[Finnish\] Hallo Maya, wir haben das Angebot/);
  // Back to the mail itself, so the next test can select in its frame.
  await session.click(await session.findElement('[role="status"] button[aria-label="Close"]'));
  await session.waitFor(`return getComputedStyle(document.querySelector('${frameSelector()}')).display !== 'none'`);
});

// WebDriver's own clicks never open the web view's context menu; a click
// through the XTest extension is a real one.
const realClick = process.env.QP_XTEST_CLICK;

test('a right-click on a selection in the mail offers Translate selection, which opens the popover', { skip: !realClick && 'QP_XTEST_CLICK is not set' }, async () => {
  const spot = await session.execute(
    `const frame = document.querySelector(arguments[0]);
     const doc = frame.contentDocument;
     const text = doc.getElementById('greeting').firstChild;
     const range = doc.createRange();
     range.setStart(text, 0);
     range.setEnd(text, 'Hallo Maya, wir haben das Angebot'.length);
     const selection = frame.contentWindow.getSelection();
     selection.removeAllRanges();
     selection.addRange(range);
     const box = frame.getBoundingClientRect();
     const r = range.getBoundingClientRect();
     return { x: Math.round(box.left + r.left + r.width / 2), y: Math.round(box.top + r.top + r.height / 2) };`,
    [frameSelector()],
  );
  const [main] = await desktop.viewableWindows('Quillpost');
  const win = await desktop.windowGeometry(main);
  execFileSync(realClick, [String(win.x + spot.x), String(win.y + spot.y), '3'], { env: desktop.env });
  const items = await session.waitFor(
    `const menu = document.querySelector('[role="menu"]');
     return menu && [...menu.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent);`,
    { timeout: 10_000 },
  );
  assert.ok(items.includes('Translate selection'), JSON.stringify(items));
  const item = (await session.findElements('[role="menu"] [role="menuitem"]'))[items.indexOf('Translate selection')];
  await session.click(item);
  const popover = await session.waitFor(
    `const dialog = document.querySelector('[role="dialog"][aria-label="Translation"]');
     return dialog && /\\[Finnish\\]/.test(dialog.textContent) && dialog.textContent;`,
    { timeout: 30_000 },
  );
  assert.match(popover, /From German/);
  assert.match(popover, /\[Finnish\] Hallo Maya, wir haben das Angebot/);
});
