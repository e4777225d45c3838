// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { IncomingMessage, ServerResponse } from "node:http";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { handshakeMiddleware } from "./handshake.ts";

type Answer = { status: number; headers: Record<string, unknown>; body: string; passed: boolean };

async function ask(
  dataDir: string | undefined,
  url = "/__handshake",
  method = "GET",
  extraHeaders: Record<string, string> = {},
): Promise<Answer> {
  const headers: Record<string, unknown> = {};
  const answer: Answer = { status: 0, headers, body: "", passed: false };
  const res = {
    statusCode: 200,
    setHeader(name: string, value: unknown) {
      headers[name.toLowerCase()] = value;
    },
    end(chunk?: Buffer | string) {
      answer.status = this.statusCode;
      answer.body = chunk === undefined ? "" : chunk.toString();
    },
  };
  await handshakeMiddleware(() => dataDir)(
    { url, method, headers: { host: "127.0.0.1:5273", ...extraHeaders } } as unknown as IncomingMessage,
    res as unknown as ServerResponse,
    () => {
      answer.passed = true;
    },
  );
  return answer;
}

describe("/__handshake", () => {
  let dir: string;
  beforeEach(() => {
    dir = mkdtempSync(join(tmpdir(), "qp-handshake-"));
  });
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  test("answers runtime.json unchanged, uncached", async () => {
    const text = '{"port":41234,"token":"t0k","extra":[1]}';
    writeFileSync(join(dir, "runtime.json"), text);
    for (const url of ["/__handshake", "/__handshake?x=1"]) {
      const a = await ask(dir, url);
      expect(a.status).toBe(200);
      expect(a.body).toBe(text);
      expect(a.headers["content-type"]).toBe("application/json");
      expect(a.headers["cache-control"]).toBe("no-store");
    }
  });

  test.each([
    ["the variable is unset", () => undefined],
    ["the file is missing", () => dir],
    [
      "runtime.json is not a readable file",
      () => {
        mkdirSync(join(dir, "runtime.json"));
        return dir;
      },
    ],
  ])("503 when %s", async (_name, dataDir) => {
    const a = await ask(dataDir());
    expect(a.status).toBe(503);
    expect(a.headers["cache-control"]).toBe("no-store");
  });

  test("leaves other paths to the next middleware", async () => {
    for (const url of ["/", "/index.html", "/__handshake/x", "/__handshakes"]) {
      expect((await ask(dir, url)).passed).toBe(true);
    }
  });

  test("answers its own origin and refuses other pages", async () => {
    writeFileSync(join(dir, "runtime.json"), "{}");
    expect((await ask(dir, "/__handshake", "GET", { origin: "http://127.0.0.1:5273" })).status).toBe(200);
    for (const origin of ["http://localhost:3000", "http://127.0.0.1:5274", "null", "https://127.0.0.1:5273"]) {
      const a = await ask(dir, "/__handshake", "GET", { origin });
      expect(a.status, origin).toBe(403);
      expect(a.body).toBe("");
    }
  });

  test("refuses other methods", async () => {
    writeFileSync(join(dir, "runtime.json"), "{}");
    expect((await ask(dir, "/__handshake", "POST")).status).toBe(405);
  });

  test("never logs", async () => {
    const spies = (["log", "info", "warn", "error", "debug"] as const).map((m) =>
      vi.spyOn(console, m).mockImplementation(() => {}),
    );
    writeFileSync(join(dir, "runtime.json"), '{"port":1,"token":"secret"}');
    await ask(dir);
    await ask(undefined);
    for (const s of spies) expect(s).not.toHaveBeenCalled();
  });
});
