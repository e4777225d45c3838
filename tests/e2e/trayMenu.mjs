// The tray menu as a tray host sees it: libayatana-appindicator exports it
// over D-Bus (com.canonical.dbusmenu) even while no host is there.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const menuPath = '/org/ayatana/NotificationItem/quillpost_main/Menu';

export function trayMenuClient(desktop) {
  async function gdbus(args) {
    const { stdout } = await run('gdbus', ['call', '--session', '--timeout', '3', ...args], { env: desktop.env });
    return stdout;
  }

  // The bus name that serves the tray menu.
  async function busName() {
    const names = await gdbus([
      '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
      '--method', 'org.freedesktop.DBus.ListNames',
    ]);
    for (const [name] of names.matchAll(/:\d+\.\d+/g)) {
      try {
        await gdbus(['--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.GetLayout', '0', '--', '-1', '[]']);
        return name;
      } catch {
        // not the program, or no menu there
      }
    }
    throw new Error('no bus name serves the tray menu');
  }

  // The top-level entries: {id, label} for items, {id, separator: true} for separators.
  async function menu(name) {
    const layout = await gdbus([
      '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.GetLayout', '0', '--', '-1', '[]',
    ]);
    const entries = [];
    for (const m of layout.matchAll(/<\((\d+), \{([^}]*)\}/g)) {
      const props = m[2];
      if (/'visible': <false>/.test(props)) continue;
      if (/'type': <'separator'>/.test(props)) entries.push({ id: Number(m[1]), separator: true });
      else {
        const label = props.match(/'label': <'((?:[^'\\]|\\.)*)'>/)?.[1] ?? null;
        const shortcut = props.match(/'shortcut': <(\[\[[^\]]*\]\])>/)?.[1];
        entries.push({ id: Number(m[1]), label, ...(shortcut ? { shortcut } : {}) });
      }
    }
    return entries;
  }

  async function click(name, id) {
    await gdbus([
      '--dest', name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event',
      String(id), 'clicked', '<0>', '0',
    ]);
  }

  return { gdbus, busName, menu, click };
}
