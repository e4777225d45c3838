// @vitest-environment jsdom
import { afterEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../shell/fakeShell";
import { fetchHandshake } from "./handshake";

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
});

function serve(status: number, body: string) {
  const fetch = vi.fn(async () => new Response(body, { status }));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

afterEach(() => vi.unstubAllGlobals());

test("inside the shell the shell's answer is the handshake, whatever it is", async () => {
  shell = installFakeShell({ get_handshake: () => ({ port: 41000, token: "t", extra: 1 }) });
  const fetch = serve(500, "");
  await expect(fetchHandshake()).resolves.toEqual({ port: 41000, token: "t", extra: 1 });
  expect(fetch).not.toHaveBeenCalled();
});

test("a shell that has no handshake yet falls through to the page's own server", async () => {
  shell = installFakeShell({
    get_handshake: () => {
      throw "sidecar-not-ready";
    },
  });
  serve(503, "sidecar-not-ready");
  await expect(fetchHandshake()).rejects.toThrow("sidecar-not-ready");
});

test("outside the shell it fetches /__handshake uncached", async () => {
  const fetch = serve(200, '{"port":41001,"token":"x"}');
  await expect(fetchHandshake()).resolves.toEqual({ port: 41001, token: "x" });
  expect(fetch).toHaveBeenCalledWith("/__handshake", { cache: "no-store" });
});

test("a body that is not JSON rejects", async () => {
  serve(200, "<html>");
  await expect(fetchHandshake()).rejects.toThrow();
});
