// The real program under Xvfb serves its start page from the asset table
// compiled into it, under the page's content-security policy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop } from './desktop.mjs';

let desktop;
let session;

before(async () => {
  // With the desktop's animations on, so one start in these tests flies the plane.
  desktop = await Desktop.start({ motion: true });
  session = await desktop.open();
  // The entry module marks the document once it has run.
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

test('the start page is the entry page of the embedded table', async () => {
  assert.equal(await session.url(), 'quillpost://localhost/index.html');
  assert.equal(await session.title(), 'Quillpost');
  assert.equal((await session.findElements('#root')).length, 1);
  const modules = await session.execute(
    'return [...document.querySelectorAll("script[type=module]")].map((s) => new URL(s.src).pathname)',
  );
  assert.ok(modules.length >= 1);
  for (const path of modules) assert.match(path, /^\/assets\/[^/]+\.js$/);
});

test('the stylesheet is accepted (its response carries its type)', async () => {
  const rules = await session.execute(
    'return [...document.styleSheets].reduce((n, sheet) => n + sheet.cssRules.length, 0)',
  );
  assert.ok(rules > 0, 'no stylesheet rules were loaded');
});

test('the policy refuses an inline script while the hashed modules ran', async () => {
  const outcome = await session.execute(`
    let violated = null;
    document.addEventListener('securitypolicyviolation', (e) => { violated = e.violatedDirective; });
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true';
    document.head.appendChild(script);
    // The violation is reported a little later; on a busy machine more than a little.
    for (let i = 0; i < 300 && violated === null; i++) await new Promise((r) => setTimeout(r, 100));
    return { ran: window.__inlineRan === true, violated, booted: document.documentElement.dataset.booted };
  `);
  assert.equal(outcome.ran, false);
  assert.match(outcome.violated ?? '', /^script-src/);
  assert.equal(outcome.booted, '1');
});

test('an unknown path gets the start page with the policy; scripts get no policy', async () => {
  const page = await session.execute(`
    const r = await fetch('quillpost://localhost/no-such-file');
    return { status: r.status, type: r.headers.get('content-type'),
             csp: r.headers.get('content-security-policy'), body: await r.text() };
  `);
  assert.equal(page.status, 200);
  assert.match(page.type, /^text\/html/);
  assert.match(page.body, /<div id="root"><\/div>/);
  assert.match(page.csp, /(^|; )script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+(;|$)/);
  assert.match(page.csp, /(^|; )frame-ancestors 'none'$/);

  const script = await session.execute(`
    const src = document.querySelector('script[type=module]').src;
    const r = await fetch(src);
    return { status: r.status, type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy') };
  `);
  assert.equal(script.status, 200);
  assert.match(script.type, /javascript/);
  assert.equal(script.csp, null);
});

test('the script bridge carries a page call to the shell and its answer back', async () => {
  const answer = await session.execute(`
    return window.__quillpost.invoke('no_such_command', {}).then(
      (value) => ({ settled: 'resolved', value }),
      (error) => ({ settled: 'rejected', type: typeof error }));
  `);
  assert.deepEqual(answer, { settled: 'rejected', type: 'string' });
});

test('frames may show srcdoc and own pages while the main frame stays on its start page', async () => {
  await session.execute('window.__stayed = true; return true');
  await session.setTimeouts({ pageLoad: 2000 });
  try {
    await session.navigate('quillpost://localhost/other.html');
  } catch {
    // A cancelled navigation may end in a page-load timeout.
  }
  await session.setTimeouts();
  assert.equal(await session.url(), 'quillpost://localhost/index.html');
  assert.equal(await session.execute('return window.__stayed === true'), true);

  const frames = await session.execute(`
    const inline = document.createElement('iframe');
    inline.srcdoc = '<p id="x">inline</p>';
    const own = document.createElement('iframe');
    own.src = 'quillpost://localhost/index.html?frame=1';
    const loaded = (f) => new Promise((r) => f.addEventListener('load', r, { once: true }));
    const both = Promise.all([loaded(inline), loaded(own)]);
    document.body.append(inline, own);
    await both;
    const result = { inline: inline.contentDocument.getElementById('x')?.textContent,
                     own: own.contentDocument?.title };
    inline.remove();
    own.remove();
    return result;
  `);
  assert.deepEqual(frames, { inline: 'inline', own: 'Quillpost' });
});
