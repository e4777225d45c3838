// The reader inside the real program under Xvfb: a thread's body shows in its
// email frame, a link clicked in the mail goes to the desktop's handler (a
// stand-in registered for https in the throwaway XDG directories) while the
// web view stays on its page, and a right-click in the mail opens the
// reader's own menu through the shell's "email-context-menu" event.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop, reloadAndOpenThread, sidecarRpc } from './desktop.mjs';

let desktop;
let session;
let opened; // the file the stand-in handler writes each address it is given to
let added;

const landing = 'https://example.invalid/landing?from=mail';
const onePixelPng = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// Registers a desktop handler for web addresses that only writes them down.
function registerLinkHandler(dirs) {
  opened = join(dirs.root, 'opened.txt');
  const script = join(dirs.root, 'open-link.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const apps = join(dirs.data, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    join(apps, 'qp-test-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test browser',
      `Exec=${script} %u`,
      'NoDisplay=true',
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=qp-test-browser.desktop\nx-scheme-handler/http=qp-test-browser.desktop\n',
  );
}

const rpc = (method, params) => sidecarRpc(session, method, params);

const frameSelector = () => `iframe[data-email-frame][title="${added.messageId}"]`;

before(async () => {
  desktop = await Desktop.start();
  registerLinkHandler(desktop.dirs);
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  await session.waitFor('return document.querySelector(\'[role="option"][data-thread-id]\') !== null', { timeout: 30_000 });
  added = await rpc('dev.addThread', {
    subject: 'A link to follow',
    fromName: 'Ann Example',
    fromEmail: 'ann@example.com',
    html:
      `<p>Hello from the shell.</p><p><a id="out" href="${landing}">Visit the landing page</a></p>` +
      '<p><img id="pic" src="cid:pic1@example.com" alt="Inline picture" width="120"></p>',
    text: 'Hello from the shell.',
    imagesPending: true,
    parts: [{ filename: 'pic.png', mimeType: 'image/png', contentId: 'pic1@example.com', base64: onePixelPng }],
  });
  await reloadAndOpenThread(session, added.threadId);
  // A srcdoc frame first holds an empty about:blank document that is already
  // "complete"; wait for the mail's own document instead.
  await session.waitFor(
    `return /Hello from the shell/.test(document.querySelector('${frameSelector()}')?.contentDocument?.body?.innerText ?? '')`,
  );
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

test('opening a thread shows its body in the email frame', async () => {
  const shown = await session.execute(
    `const frame = document.querySelector(arguments[0]);
     return { sandbox: frame.getAttribute('sandbox'), text: frame.contentDocument.body.innerText,
              height: frame.getBoundingClientRect().height };`,
    [frameSelector()],
  );
  assert.equal(shown.sandbox, 'allow-same-origin allow-top-navigation-by-user-activation');
  assert.match(shown.text, /Hello from the shell\./);
  assert.ok(shown.height > 0);
});

// WebDriver's own clicks never open the web view's context menu; a click
// through the XTest extension is a real one.
const realClick = process.env.QP_XTEST_CLICK;

test("a right-click on a link in the mail opens the reader's menu through the shell", { skip: !realClick && 'QP_XTEST_CLICK is not set' }, async () => {
  const link = await session.execute(
    `const frame = document.querySelector(arguments[0]);
     const box = frame.getBoundingClientRect();
     const a = frame.contentDocument.getElementById('out').getBoundingClientRect();
     return { x: Math.round(box.left + a.left + 5), y: Math.round(box.top + a.top + a.height / 2) };`,
    [frameSelector()],
  );
  const [main] = await desktop.viewableWindows('Quillpost');
  const win = await desktop.windowGeometry(main);
  execFileSync(realClick, [String(win.x + link.x), String(win.y + link.y), '3'], { env: desktop.env });
  const items = await session.waitFor(
    `const menu = document.querySelector('[role="menu"]');
     return menu && [...menu.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent);`,
    { timeout: 30_000 },
  );
  assert.deepEqual(items, ['Open link', 'Copy link address']);
  // Escape closes it, so the next test's click reaches the mail.
  await session.execute("document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); return true");
  await session.waitFor('return document.querySelector(\'[role="menu"]\') === null');
});

test("a click on a link in the mail goes to the desktop's handler, not the web view", async () => {
  await session.execute('window.__stayed = true; return true');
  await session.request('POST', '/frame', { id: await session.findElement(frameSelector()) });
  await session.click(await session.findElement('#out'));
  await session.request('POST', '/frame/parent', {});
  const deadline = Date.now() + 30_000;
  while (!existsSync(opened) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.ok(existsSync(opened), 'the desktop handler was not called');
  assert.deepEqual(readFileSync(opened, 'utf8').trim().split('\n'), [landing]);
  assert.equal(await session.url(), 'quillpost://localhost/index.html');
  assert.equal(await session.execute('return window.__stayed === true'), true);
  assert.deepEqual(await session.windowHandles().then((h) => h.length), 1);
});

test('a click on an inline picture opens the image viewer through the shell', async () => {
  // The embedded picture arrives with thread.images and becomes a zoom link.
  await session.waitFor(
    `return document.querySelector(arguments[0])?.contentDocument?.querySelector('a > img[data-zoom-index="0"]')?.complete === true`,
    { args: [frameSelector()] },
  );
  await session.request('POST', '/frame', { id: await session.findElement(frameSelector()) });
  await session.click(await session.findElement('#pic'));
  await session.request('POST', '/frame/parent', {});
  const src = await session.waitFor(
    `return document.querySelector('[role="dialog"][aria-label="Inline picture"] img')?.getAttribute('src')`,
    { timeout: 30_000 },
  );
  assert.match(src, /^data:image\/png;base64,/);
  assert.equal(await session.url(), 'quillpost://localhost/index.html');
  assert.equal(readFileSync(opened, 'utf8').trim().split('\n').length, 1, 'the zoom link went to the desktop');
});

