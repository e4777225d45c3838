// The harness itself, against a small fake sidecar that keeps the stand-in's
// start-up contract: runtime.json written once it listens, exit when stdin closes.
import { chmodSync, existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import {
  launchChromium,
  scratchDir,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
} from "./harness/index.ts";

function fakeSidecar(body: string): string {
  const file = join(scratchDir("fake-sidecar"), "fake-sidecar");
  writeFileSync(file, `#!${process.execPath}\n${body}\n`);
  chmodSync(file, 0o755);
  return file;
}

const WELL_BEHAVED = fakeSidecar(`
const fs = require("node:fs");
const path = require("node:path");
const dir = process.env.QUILLPOST_DATA_DIR;
const record = { port: 40000 + (process.pid % 20000), token: require("node:crypto").randomBytes(16).toString("hex"), demo: process.env.QUILLPOST_DEMO ?? null };
const tmp = path.join(dir, "runtime.json.tmp");
setTimeout(() => {
  fs.writeFileSync(tmp, JSON.stringify(record), { mode: 0o600 });
  fs.renameSync(tmp, path.join(dir, "runtime.json"));
}, 300);
fs.writeFileSync(path.join(dir, "pid"), String(process.pid));
process.stdin.resume();
process.stdin.on("end", () => process.exit(0));
`);

let dataDir: string;
let preview: Preview;
let browser: Browser;

beforeAll(async () => {
  dataDir = scratchDir("harness-data");
  preview = await startPreview({ dataDir });
  browser = await launchChromium();
  await browser.page.goto(`${preview.url}/`);
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
});

async function handshakeSeenByPage(): Promise<unknown> {
  return browser.page.evaluate(async () => {
    const res = await fetch("/__handshake", { cache: "no-store" });
    return res.ok ? res.json() : res.status;
  });
}

test("the page reads the sidecar's handshake through the preview server, restart after restart", async () => {
  const first = await startSidecar({ executable: WELL_BEHAVED, dataDir, demo: "empty" });
  expect(await handshakeSeenByPage()).toMatchObject({ ...first.handshake, demo: "empty" });
  await first.stop();

  // The old runtime.json is gone before the new sidecar writes its own.
  const second = await startSidecar({ executable: WELL_BEHAVED, dataDir });
  expect(second.handshake.token).not.toBe(first.handshake.token);
  expect(await handshakeSeenByPage()).toMatchObject({ ...second.handshake, demo: null });
  await second.kill();
});

test("stop closes standard input and waits for the exit", async () => {
  const sidecar = await startSidecar({ executable: WELL_BEHAVED });
  await sidecar.stop();
  expect(() => process.kill(sidecar.pid, 0)).toThrow();
});

test("a sidecar that dies before writing runtime.json is reported with its output", async () => {
  const dying = fakeSidecar(`console.error("cannot open the store"); process.exit(3);`);
  await expect(startSidecar({ executable: dying })).rejects.toThrow(/exited \(3\)[\s\S]*cannot open the store/);
});

test("a missing executable is reported with the way to build it", async () => {
  const missing = join(scratchDir("nothing"), "quillpost-sidecar");
  expect(existsSync(missing)).toBe(false);
  await expect(startSidecar({ executable: missing })).rejects.toThrow(/missing: build it with scripts\/build/);
});
