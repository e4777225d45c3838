// The frameless main window's own controls reach the shell's window
// operations, as the X server and a window manager see them. A bare Xvfb has no
// window manager, so maximize and iconify requests would go unanswered: the
// stand-in answers them and reports drag requests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, invoke, poll } from './desktop.mjs';

let desktop;
let session;
let main; // the main window's X id

before(async () => {
  desktop = await Desktop.start({ windowManager: true });
  session = await desktop.open();
  await session.waitFor('return document.documentElement.dataset.booted === "1"');
  [main] = await poll(async () => {
    const ids = await desktop.viewableWindows('Quillpost');
    return ids.length === 1 && ids;
  }, { what: 'the main window' });
  await session.waitFor('return document.querySelectorAll("[data-resize-edge]").length === 8');
});

after(async () => {
  await session?.delete().catch(() => {});
  await desktop?.stop();
});

const button = (label) => session.findElement(`button[aria-label="${label}"]`);
const edgeCount = () => session.execute('return document.querySelectorAll("[data-resize-edge]").length');
const wmLine = (pattern, what) => poll(() => desktop.wmLines.find((l) => pattern.test(l)), { what });

// A click from the page itself. WebDriver's own click waits for the page to
// paint afterwards, which a window that was just hidden or iconified never does.
// A window control by its label: other buttons share these labels (a reminder
// card's "Close"), so only the one beside "Minimize" counts.
function pageClick(label) {
  return session.execute(
    `const button = [...document.querySelectorAll('button[aria-label="' + arguments[0] + '"]')]
       .find((b) => b.parentElement.querySelector('button[aria-label="Minimize"]'));
     button.click();
     return true`,
    [label],
  );
}

// A press as the page sees it, on `selector`, `count` presses in a row.
function press(selector, count = 1) {
  return session.execute(
    `const el = document.querySelector(arguments[0]);
     for (let detail = 1; detail <= arguments[1]; detail++)
       el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail }));
     return true;`,
    [selector, count],
  );
}

test('Maximize fills the screen and hides the resize edges; Restore brings the window back', async () => {
  const normal = await desktop.windowGeometry(main);
  assert.deepEqual(await invoke(session, 'plugin:window|is_maximized'), { ok: false });

  await session.click(await button('Maximize'));
  await session.waitFor('return !!document.querySelector(\'button[aria-label="Restore"]\')');
  assert.deepEqual(await invoke(session, 'plugin:window|is_maximized'), { ok: true });
  assert.equal(await edgeCount(), 0);
  const full = await desktop.windowGeometry(main);
  assert.deepEqual([full.x, full.y, full.width, full.height], [0, 0, 1280, 800]);
  await wmLine(new RegExp(`^state ${main} maximized$`), 'the maximize request');

  await session.click(await button('Restore'));
  await session.waitFor('return !!document.querySelector(\'button[aria-label="Maximize"]\')');
  assert.deepEqual(await invoke(session, 'plugin:window|is_maximized'), { ok: false });
  await session.waitFor('return document.querySelectorAll("[data-resize-edge]").length === 8');
  assert.deepEqual(await desktop.windowGeometry(main), normal);
});

test('each resize edge asks the window manager for a resize drag in its direction', async () => {
  // _NET_WM_MOVERESIZE directions.
  const directions = {
    NorthWest: 0, North: 1, NorthEast: 2, East: 3, SouthEast: 4, South: 5, SouthWest: 6, West: 7,
  };
  for (const [edge, direction] of Object.entries(directions)) {
    const seen = desktop.wmLines.length;
    await press(`[data-resize-edge="${edge}"]`);
    const line = await poll(() => desktop.wmLines.slice(seen).find((l) => l.startsWith('moveresize ')), {
      what: `the resize request of ${edge}`,
    });
    assert.equal(line, `moveresize ${main} ${direction}`, edge);
  }
});

test('a drag region moves the window; a double press on it maximizes and restores', async () => {
  await session.execute(`
    const strip = document.createElement('div');
    strip.id = 'e2e-drag-strip';
    strip.dataset.dragRegion = 'true';
    strip.style.cssText = 'position:fixed;left:300px;top:0;width:200px;height:20px;z-index:2000';
    document.body.append(strip);
    return true;`);
  try {
    const seen = desktop.wmLines.length;
    await press('#e2e-drag-strip');
    const line = await poll(() => desktop.wmLines.slice(seen).find((l) => l.startsWith('moveresize ')), {
      what: 'the move request',
    });
    assert.equal(line, `moveresize ${main} 8`); // _NET_WM_MOVERESIZE_MOVE

    await press('#e2e-drag-strip', 2);
    await session.waitFor('return !!document.querySelector(\'button[aria-label="Restore"]\')');
    assert.deepEqual(await invoke(session, 'plugin:window|is_maximized'), { ok: true });
    await press('#e2e-drag-strip', 2);
    await session.waitFor('return !!document.querySelector(\'button[aria-label="Maximize"]\')');
    assert.deepEqual(await invoke(session, 'plugin:window|is_maximized'), { ok: false });
  } finally {
    await session.execute('document.getElementById("e2e-drag-strip")?.remove(); return true');
  }
});

// The running program, asked by a second start, shows its main window again.
async function secondStartShows() {
  const second = await desktop.startProgram([]);
  assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null });
  await poll(async () => (await desktop.viewableWindows('Quillpost')).includes(main), {
    what: 'the main window to be shown again',
  });
  assert.equal(await session.waitFor('return document.visibilityState === "visible"'), true);
}

test('Minimize iconifies the window; a second start brings it back', async () => {
  await pageClick('Minimize');
  await wmLine(new RegExp(`^iconify ${main}$`), 'the iconify request');
  await poll(async () => !(await desktop.viewableWindows('Quillpost')).includes(main), {
    what: 'the main window to go',
  });
  await secondStartShows();
});

test('Close hides the window and the program keeps running; a second start shows it again', async () => {
  await pageClick('Close');
  await poll(async () => (await desktop.viewableWindows('Quillpost')).length === 0, {
    what: 'the main window to be hidden',
  });
  // Hidden, not gone: the same page still answers and the shell still serves it.
  assert.deepEqual(await invoke(session, 'plugin:window|is_visible'), { ok: false });
  assert.equal(await session.waitFor('return document.visibilityState === "hidden"'), true);

  await secondStartShows();
  assert.deepEqual(await invoke(session, 'plugin:window|is_visible'), { ok: true });
});
