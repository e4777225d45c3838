// The shell's commands and its navigation guard as the main window's page
// meets them: refused calls, answers in their documented form, and links that
// leave the page to the desktop's handler or come back as an event.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop, invoke, poll } from './desktop.mjs';

const startPage = 'quillpost://localhost/index.html';

let desktop;
let session;
let openedLines; // the addresses the desktop link opener was given

before(async () => {
  desktop = await Desktop.start();
  openedLines = desktop.registerLinkOpener();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

test('the main window may not call the reminder-only or the shell facility commands', async () => {
  const refusal = (cmd) => `${cmd} not allowed on window "main", webview "main", URL: ${startPage}`;
  assert.deepEqual(await invoke(session, 'reminder_join', { url: 'https://x.test/' }), {
    err: refusal('reminder_join'),
  });
  assert.deepEqual(await invoke(session, 'plugin:shell|open', { path: 'https://x.test/' }), {
    err: refusal('plugin:shell|open'),
  });
});

test('date_formats answers the five patterns in their order', async () => {
  const answer = await session.execute(`
    return window.__quillpost.invoke('date_formats', {}).then((value) => ({
      keys: Object.keys(value),
      strings: Object.values(value).every((v) => typeof v === 'string' && v.length > 0),
    }));`);
  assert.deepEqual(answer, { keys: ['locale', 'time', 'date', 'dayMonth', 'full'], strings: true });
});

test('get_handshake answers what the running sidecar wrote', async () => {
  const runtime = JSON.parse(readFileSync(join(desktop.appDataDir, 'runtime.json'), 'utf8'));
  const answer = await invoke(session, 'get_handshake');
  assert.ok(answer.ok, 'get_handshake was refused');
  const { token, ...rest } = answer.ok;
  // Compared, never printed.
  assert.ok(typeof token === 'string' && token.length > 0, 'no token in the handshake');
  assert.ok(token === runtime.token, 'the token differs from runtime.json');
  assert.equal(rest.port, runtime.port);
  assert.ok(Number.isInteger(rest.port) && rest.port > 0);
  assert.equal(rest.pid, runtime.pid);
  process.kill(rest.pid, 0); // the sidecar it names is running
});

// Puts a link into the page where it can be clicked and clicks it the way a user does.
async function clickLink(href) {
  await session.execute(
    `document.getElementById('e2e-link')?.remove();
     const a = document.createElement('a');
     a.id = 'e2e-link';
     a.href = arguments[0];
     a.textContent = 'a link';
     a.style.cssText = 'position:fixed;left:200px;top:200px;padding:8px;z-index:2147483647;background:#fff';
     document.body.append(a);
     return true;`,
    [href],
  );
  // A navigation the shell cancels leaves WebDriver waiting for a load that never comes.
  await session.setTimeouts({ pageLoad: 2000 });
  try {
    await session.click(await session.findElement('#e2e-link'));
  } catch (e) {
    if (e.value?.error !== 'timeout') throw e;
  } finally {
    await session.setTimeouts();
  }
}

test('an image link becomes the "email-image" event and opens nothing', async () => {
  await session.execute(`
    window.__e2eImages = [];
    return window.__quillpost.listen('email-image', (e) => window.__e2eImages.push(e.payload)).then(() => true);`);
  await session.execute('window.__stayed = true; return true');

  await clickLink('https://images.quillpost.invalid/msg%2F1/0');
  const payloads = await session.waitFor('return window.__e2eImages.length > 0 && window.__e2eImages', {
    timeout: 30_000,
  });
  assert.deepEqual(payloads, ['/msg%2F1/0']);
  assert.equal(await session.url(), startPage);
  assert.equal(await session.execute('return window.__stayed === true'), true);
});

test('a refused navigation leaves the main page in place with its events', async () => {
  await session.execute('window.__e2eImages = []; window.__stayed = true; return true');
  // Another own page is refused at its response, an about: page at its commit,
  // after which the shell takes the main window back to the page it showed.
  await clickLink('quillpost://localhost/other.html');
  // A script sent while the page goes away and back may never be answered, so
  // the page says it is back through a web link, which reaches the desktop's
  // link opener outside the page.
  await session.execute(`
    addEventListener('pageshow', () => { location.href = 'https://back.quillpost.invalid/'; }, { once: true });
    setTimeout(() => { location.href = 'about:blank'; }, 0);
    return true;`);
  await poll(() => openedLines().includes('https://back.quillpost.invalid/'), {
    timeout: 30_000,
    what: 'the page back after the refused about: page',
  });
  await session.waitFor(`return location.href === ${JSON.stringify(startPage)} && window.__stayed === true`, {
    timeout: 30_000,
  });
  // The page is back before the shell learns so (on a busy machine, well
  // before): events reach it again once one sent to it arrives.
  await session.execute(`
    window.__e2eProbe = false;
    return window.__quillpost.listen('e2e-probe', () => { window.__e2eProbe = true; }).then(() => true);`);
  await session.waitFor(
    `if (!window.__e2eProbe) window.__quillpost.invoke('plugin:event|emit', { event: 'e2e-probe', payload: null });
     return window.__e2eProbe;`,
    { timeout: 30_000, interval: 250 },
  );

  await clickLink('https://images.quillpost.invalid/msg%2F2/1');
  const payloads = await session.waitFor('return window.__e2eImages.length > 0 && window.__e2eImages', {
    timeout: 30_000,
  });
  assert.deepEqual(payloads, ['/msg%2F2/1']);
});

test('arguments nested 100,000 deep are refused as arguments and the shell lives on', async () => {
  // Posted as text, as a hostile page can: the page's own JSON writer would give up first.
  const answer = await session.execute(
    `const depth = arguments[0];
     const text = '{"cmd":"plugin:event|emit","args":{"event":"x","payload":' + '['.repeat(depth) + ']'.repeat(depth) + '}}';
     return window.webkit.messageHandlers.quillpost.postMessage(text).then((reply) => JSON.parse(reply));`,
    [100_000],
  );
  assert.deepEqual(answer, { err: 'invalid args `payload` for command `emit`: nested deeper than 64 levels' });
  const agenda = await session.execute(
    `return window.webkit.messageHandlers.quillpost
       .postMessage('{"cmd":"set_tray_agenda","args":{"on":true,"items":[{"kind":"note","label":"a","kind":"join"}]}}')
       .then((reply) => JSON.parse(reply));`,
  );
  assert.deepEqual(agenda, { err: 'invalid args `items` for command `set_tray_agenda`: duplicate field `kind`' });
  const formats = await invoke(session, 'date_formats');
  assert.ok(formats.ok && typeof formats.ok.locale === 'string', JSON.stringify(formats));
});

test('a web link stays off the page and reaches the desktop link opener once', async () => {
  await session.execute('window.__stayed = true; return true');
  const earlier = openedLines().length;
  await clickLink('https://example.test/path?q=1');
  await poll(() => openedLines().length > earlier, { what: 'the link opener to run' });
  // Time for a second hand-off (or the image link's) to show up, were there one.
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(openedLines().slice(earlier), ['https://example.test/path?q=1']);
  assert.equal(await session.url(), startPage);
  assert.equal(await session.execute('return window.__stayed === true'), true);
});
