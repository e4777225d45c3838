// A throwaway desktop: a virtual X screen, a session bus with no tray host and
// no notification service, fresh HOME and XDG directories, and (unless turned
// off) WebKitWebDriver to start and drive the real program. Used by the
// end-to-end tests and by bench/startup.
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, rmSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { WebDriver } from './webdriver.mjs';

const run = promisify(execFile);

export function buildDir() {
  const dir = process.env.QP_BUILD_DIR;
  if (!dir) throw new Error('QP_BUILD_DIR is not set (the CMake build directory)');
  return dir;
}

export function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// The data directory the program makes under $XDG_DATA_HOME (its bundle identifier).
export const appIdentifier = 'com.ormundhale.quillpost';

// Polls `check` (sync or async) until it returns a truthy value; returns that value.
// The default bound fits a machine busy with other builds and tests.
export async function poll(check, { timeout = 30_000, interval = 100, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

// A page-side call of the shell bridge: {ok: value} or {err: text}.
export function invoke(session, cmd, args = {}) {
  return session.execute(
    'return window.__quillpost.invoke(arguments[0], arguments[1]).then((ok) => ({ ok }), (err) => ({ err }))',
    [cmd, args],
  );
}

function windowManagerPath() {
  const path = process.env.QP_E2E_WM ?? join(buildDir(), 'tests', 'e2e', 'quillpost-e2e-wm');
  if (!existsSync(path)) throw new Error(`${path} does not exist; build quillpost-e2e-wm first`);
  return path;
}

export function programPath() {
  const program = join(buildDir(), 'quillpost');
  if (!existsSync(program)) throw new Error(`${program} does not exist; build it first`);
  return program;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves with the first line `child` writes on `stream`.
function firstLine(child, stream, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), 60_000);
    stream.on('data', (chunk) => {
      text += chunk;
      const nl = text.indexOf('\n');
      if (nl >= 0) {
        clearTimeout(timer);
        resolve(text.slice(0, nl).trim());
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${what} ended early (exit ${code})`));
    });
  });
}

function makeDirs() {
  const root = mkdtempSync(join(tmpdir(), 'qp-e2e-'));
  const dirs = {
    root,
    home: join(root, 'home'),
    data: join(root, 'data'),
    config: join(root, 'config'),
    runtime: join(root, 'runtime'),
  };
  for (const d of [dirs.home, dirs.data, dirs.config, dirs.runtime]) mkdirSync(d, { mode: 0o700 });
  chmodSync(dirs.runtime, 0o700);
  return dirs;
}

export class Desktop {
  // `windowManager`: run the window-manager stand-in (window_manager_stand_in.cpp)
  // before anything else opens a window; its report lines collect in wmLines.
  // `env`: variables laid over the throwaway desktop's own (a locale, say).
  // `motion`: the desktop's animations on. Off by default, as a user can set
  // them: the page then prefers reduced motion and its start screen shows the
  // name at once instead of flying the plane for five seconds, which on a
  // two-core machine took a core away from the tests running beside it.
  static async start({ driver = true, windowManager = false, env = {}, motion = false } = {}) {
    const desktop = new Desktop();
    try {
      await desktop.#start(driver, windowManager, env, motion);
    } catch (e) {
      await desktop.stop();
      throw e;
    }
    return desktop;
  }

  children = [];

  async #start(withDriver, withWindowManager, extraEnv, motion) {
    this.dirs = makeDirs();
    // GTK's own setting, which WebKit reads for prefers-reduced-motion.
    mkdirSync(join(this.dirs.config, 'gtk-3.0'));
    writeFileSync(join(this.dirs.config, 'gtk-3.0', 'settings.ini'), `[Settings]\ngtk-enable-animations=${motion}\n`);

    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    this.children.push(xvfb);
    this.display = ':' + (await firstLine(xvfb, xvfb.stdio[3], 'Xvfb'));

    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    this.children.push(bus);
    this.busAddress = await firstLine(bus, bus.stdout, 'dbus-daemon');

    this.env = {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      NO_AT_BRIDGE: '1', // no accessibility bus daemons per test
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      HOME: this.dirs.home,
      XDG_DATA_HOME: this.dirs.data,
      XDG_CONFIG_HOME: this.dirs.config,
      XDG_RUNTIME_DIR: this.dirs.runtime,
      ...extraEnv,
    };
    if (withWindowManager) await this.#startWindowManager();
    if (!withDriver) return;

    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=local'], {
      env: this.env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    this.children.push(driver);
    this.driverLog = '';
    driver.stderr.on('data', (chunk) => (this.driverLog += chunk));
    this.driver = new WebDriver(`http://127.0.0.1:${port}`);
    const deadline = Date.now() + 60_000;
    for (;;) {
      try {
        const status = await this.driver.status();
        if (status?.ready !== false) break;
      } catch (e) {
        if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer: ${e.message}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  wmLines = [];

  async #startWindowManager() {
    const wm = spawn(windowManagerPath(), [], { env: this.env, stdio: ['ignore', 'pipe', 'inherit'] });
    this.children.push(wm);
    let text = '';
    wm.stdout.setEncoding('utf8');
    wm.stdout.on('data', (chunk) => {
      text += chunk;
      const lines = text.split('\n');
      text = lines.pop();
      this.wmLines.push(...lines);
    });
    await poll(() => this.wmLines.includes('ready') || wm.exitCode !== null, { what: 'the window manager' });
    if (!this.wmLines.includes('ready')) throw new Error('the window manager stand-in ended early');
  }

  // Makes a throwaway desktop entry the default handler of web links, as the
  // desktop's link opener finds it; returns a function that lists the
  // addresses it was given, one per run.
  registerLinkOpener() {
    const opened = join(this.dirs.root, 'opened.txt');
    const script = join(this.dirs.root, 'open-link');
    writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    chmodSync(script, 0o755);
    const applications = join(this.dirs.data, 'applications');
    mkdirSync(applications, { recursive: true });
    writeFileSync(
      join(applications, 'qp-e2e-opener.desktop'),
      [
        '[Desktop Entry]',
        'Type=Application',
        'Name=Link opener',
        `Exec=${script} %u`,
        'MimeType=x-scheme-handler/https;x-scheme-handler/http;',
        'NoDisplay=true',
        '',
      ].join('\n'),
    );
    writeFileSync(
      join(this.dirs.config, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/https=qp-e2e-opener.desktop\nx-scheme-handler/http=qp-e2e-opener.desktop\n',
    );
    return () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
  }

  // The program's data directory.
  get appDataDir() {
    return join(this.dirs.data, appIdentifier);
  }

  // Resolves once no instance of the program serves this desktop's
  // single-instance socket: a start made before the last one has ended would
  // hand its arguments over to it and end at once.
  async instanceGone({ timeout = 60_000 } = {}) {
    const path = join(this.dirs.runtime, `${appIdentifier}.sock`);
    const serving = () =>
      new Promise((resolve) => {
        const socket = createConnection(path);
        socket.once('connect', () => {
          socket.destroy();
          resolve(true);
        });
        socket.once('error', () => resolve(false));
      });
    const deadline = Date.now() + timeout;
    while (await serving()) {
      if (Date.now() > deadline) throw new Error(`the program still ran ${timeout} ms after its session ended`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  // Starts the program under WebDriver with `args` (after "--automation").
  async open(args = []) {
    const session = await this.driver.newSession(programPath(), ['--automation', ...args]);
    await session.setTimeouts();
    return session;
  }

  // Starts the program directly (not driven) and leaves it running: the child,
  // what it has written on standard error so far, and a promise of its exit.
  spawnProgram(args = [], { program = programPath() } = {}) {
    const child = spawn(program, args, { env: this.env, stdio: ['ignore', 'ignore', 'pipe'] });
    this.children.push(child);
    let stderr = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (c) => (stderr += c));
    // 'close': also every process that shares the stream (the web processes) is done with it.
    const exited = new Promise((resolve) => child.once('close', (code, signal) => resolve({ code, signal })));
    return { child, exited, stderr: () => stderr };
  }

  // Starts the program directly (not driven) and resolves with its exit.
  startProgram(args = [], { timeout = 60_000 } = {}) {
    return new Promise((resolve, reject) => {
      const child = spawn(programPath(), args, { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] });
      let stderr = '';
      child.stderr.on('data', (c) => (stderr += c));
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error(`the program did not end within ${timeout} ms; stderr: ${stderr}`));
      }, timeout);
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        resolve({ code, signal, stderr });
      });
    });
  }

  // The top-level X windows titled `title` that are mapped and viewable.
  async viewableWindows(title) {
    const { stdout } = await run('xwininfo', ['-root', '-children'], { env: this.env });
    const ids = [...stdout.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)"/gm)].filter((m) => m[2] === title).map((m) => m[1]);
    const viewable = [];
    for (const id of ids) {
      // A window destroyed since the listing (a closing card) is not viewable.
      const info = await run('xwininfo', ['-id', id], { env: this.env }).catch(() => null);
      if (info && /Map State: IsViewable/.test(info.stdout)) viewable.push(id);
    }
    return viewable;
  }

  // The X properties of window `id`, as xprop prints them.
  async windowProperties(id) {
    const { stdout } = await run('xprop', ['-id', id], { env: this.env });
    return stdout;
  }

  // Position, size and depth of window `id`.
  async windowGeometry(id) {
    const { stdout } = await run('xwininfo', ['-id', id], { env: this.env });
    const field = (name) => Number(stdout.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
    return {
      x: field('Absolute upper-left X'),
      y: field('Absolute upper-left Y'),
      width: field('Width'),
      height: field('Height'),
      depth: field('Depth'),
    };
  }

  async stop() {
    for (const child of [...this.children].reverse()) await stopChild(child);
    this.children = [];
    if (this.dirs) rmSync(this.dirs.root, { recursive: true, force: true });
  }
}

// One sidecar request from the page of a WebDriver session, on a connection
// of its own with the handshake the shell gives the page.
export function sidecarRpc(session, method, params = {}) {
  return session.execute(
    `const [method, params] = arguments;
     const handshake = await window.__quillpost.invoke('get_handshake', {});
     return await new Promise((resolve, reject) => {
       const ws = new WebSocket('ws://127.0.0.1:' + handshake.port);
       ws.onopen = () => ws.send(JSON.stringify({ type: 'hello', token: handshake.token }));
       ws.onmessage = (e) => {
         const frame = JSON.parse(e.data);
         if (frame.type === 'welcome') ws.send(JSON.stringify({ type: 'rpc', id: 1, method, params }));
         if (frame.type === 'rpc-result') { resolve(frame.result); ws.close(); }
         if (frame.type === 'rpc-error') { reject(new Error(frame.error?.message ?? 'rpc error')); ws.close(); }
       };
       setTimeout(() => reject(new Error('no answer')), 60000);
     });`,
    [method, params],
  );
}

// Reloads the page with the running version's release notes counted as seen:
// a fresh profile has seen none, so what's new would open over the mailbox.
// The old document is marked so the wait is for the new one.
export async function reloadWithNotesSeen(session) {
  await session.execute(
    `localStorage.setItem('quillpost.seenVersion', await window.__quillpost.invoke('plugin:app|version', {}));
     window.qpOldPage = true;
     location.reload();
     return true`,
  );
  await session.waitFor('return !window.qpOldPage && document.documentElement.dataset.booted === "1"', { timeout: 60_000 });
}

// Reloads the page (which then reads what the engine was told since) and
// opens the thread's row once the start screen has stepped aside.
export async function reloadAndOpenThread(session, threadId) {
  await reloadWithNotesSeen(session);
  const row = `[role="option"][data-thread-id="${threadId}"] > button`;
  // Wait until the row itself is under its centre, not the start screen.
  await session.waitFor(
    `const row = document.querySelector(arguments[0]);
     if (!row) return false;
     const box = row.getBoundingClientRect();
     return row.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));`,
    { timeout: 30_000, args: [row] },
  );
  await session.click(await session.findElement(row));
}
