// The composer inside the real program under Xvfb: a message being written
// when the mail engine dies comes back, with its text, once the shell has
// started the engine again and the page has reconnected.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop, poll, reloadWithNotesSeen } from './desktop.mjs';

let desktop;
let session;

before(async () => {
  desktop = await Desktop.start();
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  await reloadWithNotesSeen(session);
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

const mailboxShown = `return document.querySelector('main[aria-label="Mailbox"] [role=listbox]') !== null;`;
const mailboxGone = `return document.querySelector('main[aria-label="Mailbox"]') === null;`;
const readRuntime = () => {
  try {
    return JSON.parse(readFileSync(join(desktop.appDataDir, 'runtime.json'), 'utf8'));
  } catch {
    return null;
  }
};

// What the open composer holds, or null while there is none.
const composerContent = `
  const form = document.querySelector('[role=form][aria-label="New message"]');
  const editor = form?.querySelector('[aria-label="Message"][contenteditable=true]');
  if (!editor) return null;
  return {
    subject: form.querySelector('input[aria-label="Subject"]').value,
    to: Array.from(form.querySelectorAll('[data-recipient-chip]')).map((c) => c.title),
    text: editor.textContent,
    notice: form.querySelector('[role=alert]')?.textContent ?? null,
  };`;

test('a message being written when the engine dies comes back after the restart', async () => {
  await session.waitFor(mailboxShown, { timeout: 60_000 });
  // The rail's "Compose" entry.
  await session.waitFor(`
    const compose = Array.from(document.querySelectorAll('button')).find((b) =>
      (b.getAttribute('aria-label') || b.textContent || '').trim().startsWith('Compose'));
    compose?.click();
    return compose !== undefined;`, { timeout: 30_000 });
  await session.waitFor(composerContent, { timeout: 60_000 });

  // Typed as a user would: the recipient committed with Enter, the subject,
  // and text in the editor.
  await session.execute(`
    const form = document.querySelector('[role=form][aria-label="New message"]');
    const typeInto = (input, text) => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      set.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const to = form.querySelector('input[aria-label="To"]');
    typeInto(to, 'tom@example.com');
    to.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    typeInto(form.querySelector('input[aria-label="Subject"]'), 'Written before the crash');
    const editor = form.querySelector('[aria-label="Message"]');
    editor.focus();
    document.execCommand('insertText', false, 'Nothing typed is lost.');`);
  const written = await session.waitFor(`const c = (() => {${composerContent}})(); return c?.text.includes('Nothing typed is lost.') && c;`, {
    timeout: 30_000,
  });
  assert.deepEqual(written.to, ['tom@example.com']);

  const first = readRuntime();
  assert.ok(first?.pid, 'no sidecar pid in runtime.json');
  process.kill(first.pid, 'SIGKILL');
  await session.waitFor(mailboxGone, { timeout: 30_000 });
  await poll(() => {
    const now = readRuntime();
    return now?.pid && now.pid !== first.pid;
  }, { timeout: 60_000, what: 'a new sidecar' });
  await session.waitFor(mailboxShown, { timeout: 60_000 });

  const back = await session.waitFor(`const c = (() => {${composerContent}})(); return c?.text.includes('Nothing typed is lost.') && c;`, {
    timeout: 60_000,
  });
  assert.equal(back.subject, 'Written before the crash');
  assert.deepEqual(back.to, ['tom@example.com']);
  assert.equal(back.notice, null);
});
