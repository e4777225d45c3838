// The stand-in sidecar of the build, reached the way a page outside the shell reaches it.
import { afterAll, beforeAll, expect, test } from "vitest";
import {
  launchChromium,
  scratchDir,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the stand-in sidecar tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;

beforeAll(async () => {
  if (!built) return;
  const dataDir = scratchDir("stand-in-data");
  sidecar = await startSidecar({ dataDir, demo: "empty" });
  preview = await startPreview({ dataDir });
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("a page from the preview server gets the handshake and a welcome", async () => {
  const { page } = browser;
  await page.goto(`${preview.url}/`);
  const result = await page.evaluate(async () => {
    const handshake = (await (await fetch("/__handshake", { cache: "no-store" })).json()) as {
      port: number;
      token: string;
    };
    const first = await new Promise<string>((resolve, reject) => {
      const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
      ws.onopen = () => ws.send(JSON.stringify({ type: "hello", token: handshake.token }));
      ws.onmessage = (e) => {
        resolve(String(e.data));
        ws.close();
      };
      ws.onclose = () => reject(new Error("closed before any frame"));
      setTimeout(() => reject(new Error("no frame in time")), 5000);
    });
    return { port: handshake.port, type: (JSON.parse(first) as { type: string }).type };
  });
  expect(result.port).toBe(sidecar.handshake.port);
  expect(result.type).toBe("welcome");
});
