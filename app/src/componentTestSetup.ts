// Runs before each component test file. The component files of a worker share
// one jsdom window and one module cache (loading jsdom, React and the rest
// again for every file cost most of their time), so this gives each file what
// a fresh worker would: the app's own modules loaded anew (packages stay
// loaded) with no module replaced by another file, and after the file an
// empty page, empty storage, real timers and no leftover globals or window
// listeners.
import { cleanup, configure } from "@testing-library/react";
import { afterAll, afterEach, vi } from "vitest";

// findBy… and waitFor give up after a second by default, which a screen
// mounting lazily loaded parts can take on a two-core machine busy with the
// other runners; a hang still fails, only later.
configure({ asyncUtilTimeout: 10_000 });

// jsdom draws nothing on a canvas and says so on the console for every start
// screen a screen test mounts: its answer, no context, without the noise.
(HTMLCanvasElement.prototype as unknown as { getContext: () => null }).getContext = () => null;
// What Vitest does between the files of an isolating worker, but with the
// packages kept: the modules a file replaced (vi.mock) are forgotten along
// with the app's own, so the next file's factories run again and no module
// holds another file's stand-in. vi.resetModules alone keeps replaced modules.
interface ModuleNode {
  promise?: unknown;
  exports?: unknown;
  evaluated: boolean;
  importers: Set<string>;
}
const runner = globalThis as unknown as {
  __vitest_mocker__?: { reset(): void };
  __vitest_worker__: { evaluatedModules: { idToModuleMap: Map<string, ModuleNode> } };
};
runner.__vitest_mocker__?.reset();
runner.__vitest_worker__.evaluatedModules.idToModuleMap.forEach((node, id) => {
  if (/\/vitest\/dist\/|vitest-virtual-\w+\/dist|@vitest\/dist|\/node_modules\//.test(id)) return;
  node.promise = undefined;
  node.exports = undefined;
  node.evaluated = false;
  node.importers.clear();
});

// Testing Library unmounts after each test only in the first file that loads
// it (its module, loaded once, registers the hook once).
afterEach(() => cleanup());

interface Listener {
  target: EventTarget;
  type: string;
  listener: EventListenerOrEventListenerObject;
  options?: boolean | EventListenerOptions;
}

// Listeners the file's modules put on the window or the document (at load,
// or by a component that was never unmounted) would otherwise still answer
// in the next file, with the old modules' state. A package's own listeners
// stay: the package is loaded once and would not add them again.
const added: Listener[] = [];
const watched = [window, document] as EventTarget[];
const originals = watched.map((target) => target.addEventListener);
watched.forEach((target, i) => {
  target.addEventListener = function (type, listener, options) {
    const caller = new Error().stack?.split("\n")[2] ?? "";
    if (listener && !caller.includes("/node_modules/")) added.push({ target, type, listener, options: typeof options === "object" ? { capture: options.capture } : options });
    return originals[i].call(this, type, listener, options);
  };
});

const startUrl = location.href;

// The window's, the document's and the navigator's own properties as jsdom
// made them, and those of the element prototypes that files lay out by hand
// (sizes, rectangles, scrolling), taken once per worker: a file that defines
// one (a stand-in clipboard, a fixed window width, a pane's height) leaves it
// for the next file otherwise.
type Snapshot = Map<PropertyKey, PropertyDescriptor>;
const pristine = globalThis as unknown as { __quillpostPristine?: [object, Snapshot][] };
pristine.__quillpostPristine ??= [
  window,
  document,
  navigator,
  Node.prototype,
  Element.prototype,
  HTMLElement.prototype,
  Range.prototype,
  Navigator.prototype,
].map((target) => [
  target,
  new Map(Reflect.ownKeys(target).map((key) => [key, Object.getOwnPropertyDescriptor(target, key)!])),
]);

// The timer and frame functions as the window had them: a fake clock or a
// stub a file left behind (a stub made over a fake clock and undone after it
// puts the dead clock's requestAnimationFrame back) would reach every later
// file. The window holds them behind accessors, so their values are kept.
const clockNames = [
  "setTimeout", "clearTimeout", "setInterval", "clearInterval", "setImmediate", "clearImmediate",
  "requestAnimationFrame", "cancelAnimationFrame", "requestIdleCallback", "cancelIdleCallback",
  "queueMicrotask", "performance", "Date",
] as const;
const clocks = globalThis as unknown as { __quillpostClocks?: Map<string, unknown> };
clocks.__quillpostClocks ??= new Map(clockNames.filter((name) => name in globalThis).map((name) => [name, Reflect.get(globalThis, name)]));

function putBack(target: object, before: Snapshot): void {
  for (const [key, was] of before) {
    if (!Object.getOwnPropertyDescriptor(target, key)) Object.defineProperty(target, key, was);
  }
  for (const key of Reflect.ownKeys(target)) {
    const was = before.get(key);
    const now = Object.getOwnPropertyDescriptor(target, key)!;
    if (!was) {
      // Globals the test runner adds to the window are not a file's.
      if (target !== window && now.configurable) Reflect.deleteProperty(target, key);
    } else if (now.configurable && (was.value !== now.value || was.get !== now.get || was.set !== now.set)) {
      Object.defineProperty(target, key, was);
    }
  }
}

afterAll(async () => {
  cleanup();
  // A lazily loaded part the file asked for may still be loading; it would
  // land in the next file's modules, holding the real ones in place of the
  // next file's stand-ins.
  await vi.dynamicImportSettled();
  watched.forEach((target, i) => {
    target.addEventListener = originals[i];
  });
  for (const { target, type, listener, options } of added.splice(0)) target.removeEventListener(type, listener, options);
  // Stubs first: one made while a fake clock ran holds the fake as what it replaced.
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.useRealTimers();
  for (const [name, was] of clocks.__quillpostClocks!) {
    if (Reflect.get(globalThis, name) !== was) Reflect.set(globalThis, name, was);
  }
  delete (window as unknown as { __quillpost?: unknown }).__quillpost;
  for (const [target, before] of pristine.__quillpostPristine!) putBack(target, before);
  localStorage.clear();
  sessionStorage.clear();
  for (const el of [document.documentElement, document.body]) {
    for (const name of el.getAttributeNames()) el.removeAttribute(name);
  }
  document.head.replaceChildren();
  document.body.replaceChildren();
  document.title = "";
  getSelection()?.removeAllRanges();
  if (location.href !== startUrl) history.replaceState(null, "", startUrl);
});
