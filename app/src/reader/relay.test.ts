// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const key = "0123456789abcdef0123456789abcdef0123456789abcdef";

async function load(endpoint: string, accessKey: string) {
  vi.stubEnv("VITE_QUILLPOST_RELAY_ENDPOINT", endpoint);
  vi.stubEnv("VITE_QUILLPOST_RELAY_KEY", accessKey);
  vi.resetModules();
  const relay = await import("./relay");
  const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
  sidecar.reset();
  return { relay, sidecar };
}

// Renders the hook and returns what it shows.
function availability(relay: typeof import("./relay")) {
  const seen: boolean[] = [];
  const Probe = () => {
    seen.push(relay.useRelayAvailable());
    return null;
  };
  const view = render(createElement(Probe));
  return { seen, view, now: () => seen[seen.length - 1] };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["performance", "Date", "setTimeout", "clearTimeout"] });
});

afterEach(async () => {
  const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
  expect(sidecar.unexpected).toEqual([]);
  vi.useRealTimers();
  vi.unstubAllEnvs();
});

describe("without a relay", () => {
  test.each([
    ["no endpoint", "", key],
    ["no key", "https://relay.example.com", ""],
    ["an endpoint that does not parse", "relay example", key],
    ["an endpoint without an origin", "data:text/plain,x", key],
  ])("%s: nothing is relayed and the sidecar is never asked", async (_, endpoint, accessKey) => {
    const { relay, sidecar } = await load(endpoint, accessKey);
    sidecar.setConn("connected");
    expect(relay.relayOrigin).toBe("");
    expect(relay.relayState(true)).toBe("off");
    const html = '<img src="https://example.com/a.png">';
    expect(relay.relayHtml(html)).toBe(html);
    const probe = availability(relay);
    expect(probe.now()).toBe(false);
    probe.view.unmount();
    expect(sidecar.callsOf("relay.check")).toBe(0);
  });
});

describe("with a relay", () => {
  const endpoint = "https://relay.example.com/v1//";

  test("its origin, and the form of a relayed address", async () => {
    const { relay } = await load(endpoint, key);
    expect(relay.relayEndpoint).toBe("https://relay.example.com/v1");
    expect(relay.relayOrigin).toBe("https://relay.example.com");
    expect(relay.relayUrl("https://example.com/a b.png?x=1&y=2")).toBe(
      `https://relay.example.com/v1/i?k=${key}&u=https%3A%2F%2Fexample.com%2Fa%20b.png%3Fx%3D1%26y%3D2`,
    );
  });

  test("relayHtml rewrites every remote picture and leaves the rest", async () => {
    const { relay } = await load(endpoint, key);
    const r = (u: string) => relay.relayUrl(u).replace(/&/g, "&amp;");
    const html =
      "<style>.hero{background:url('https://example.com/bg.png')} .x{background:url(data:image/png;base64,AA)}</style>" +
      '<img src=" https://example.com/a.png"><img src="//cdn.example.com/b.png"><img src="cid:c@d"><img src="data:image/png;base64,AA">' +
      '<video poster="http://example.com/p.jpg"><source src="https://example.com/v.mp4"></video>' +
      '<table><tbody><tr><td background="https://example.com/td.png" style="background-image:url( &quot;https://example.com/s.png&quot; )">x</td></tr></tbody></table>' +
      '<div style="background:url(/relative.png)">y</div><a href="https://example.com/">link</a>';
    expect(relay.relayHtml(html)).toBe(
      `<style>.hero{background:url("${relay.relayUrl("https://example.com/bg.png")}")} .x{background:url(data:image/png;base64,AA)}</style>` +
        `<img src="${r("https://example.com/a.png")}"><img src="${r("https://cdn.example.com/b.png")}"><img src="cid:c@d"><img src="data:image/png;base64,AA">` +
        `<video poster="${r("http://example.com/p.jpg")}"><source src="${r("https://example.com/v.mp4")}"></video>` +
        `<table><tbody><tr><td background="${r("https://example.com/td.png")}" style="background-image:url(&quot;${r("https://example.com/s.png")}&quot;)">x</td></tr></tbody></table>` +
        '<div style="background:url(/relative.png)">y</div><a href="https://example.com/">link</a>',
    );
  });

  test("relayStyleText keeps references whose quotes do not pair", async () => {
    const { relay } = await load(endpoint, key);
    expect(relay.relayStyleText("background:url(\"https://example.com/a.png')")).toBe(
      "background:url(\"https://example.com/a.png')",
    );
    expect(relay.relayStyleText("background:URL(HTTP://example.com/a.png)")).toBe(
      `background:url("${relay.relayUrl("HTTP://example.com/a.png")}")`,
    );
  });

  test.each([
    ["cid:a@b", "up", true, "cid:a@b"],
    ["cid:a@b", "down", false, "cid:a@b"],
    ["data:image/png;base64,AA", "down", true, "data:image/png;base64,AA"],
    ["images/a.png", "up", true, "images/a.png"],
    ["https://example.com/a.png", "up", true, "relayed"],
    ["//example.com/a.png", "up", true, "relayed"],
    ["https://example.com/a.png", "off", true, "https://example.com/a.png"],
    ["https://example.com/a.png", "down", true, null],
    ["https://example.com/a.png", "up", false, null],
    ["https://example.com/a.png", "off", false, null],
  ] as const)("relayImageSrc(%s, %s, remote %s) → %s", async (src, state, allowed, expected) => {
    const { relay } = await load(endpoint, key);
    const want = expected === "relayed" ? relay.relayUrl(relay.absoluteImageUrl(src)!) : expected;
    expect(relay.relayImageSrc(src, state, allowed)).toBe(want);
  });

  test("two bodies within five minutes ask once; later ones ask again", async () => {
    const { relay, sidecar } = await load(endpoint, key);
    sidecar.setConn("connected");
    sidecar.answer({ "relay.check": () => ({ up: true }) });
    const first = availability(relay);
    const second = availability(relay);
    await act(async () => {});
    expect(sidecar.callsOf("relay.check")).toBe(1);
    expect(sidecar.calls[0]!.params).toEqual({ url: "https://relay.example.com/v1" });
    expect(first.now()).toBe(true);
    expect(second.now()).toBe(true);

    vi.advanceTimersByTime(299_999);
    availability(relay);
    expect(relay.relayState(true)).toBe("up");
    expect(sidecar.callsOf("relay.check")).toBe(1);

    vi.advanceTimersByTime(1);
    availability(relay);
    await act(async () => {});
    expect(sidecar.callsOf("relay.check")).toBe(2);
  });

  test("a failed check keeps the relay down until the next check is due", async () => {
    const { relay, sidecar } = await load(endpoint, key);
    // not connected: the call fails
    expect(relay.relayState(true)).toBe("up");
    const probe = availability(relay);
    await act(async () => {});
    expect(sidecar.callsOf("relay.check")).toBe(1);
    expect(probe.now()).toBe(false);
    expect(relay.relayState(true)).toBe("down");
    expect(relay.relayState(false)).toBe("off");

    sidecar.setConn("connected");
    sidecar.answer({ "relay.check": () => ({ up: true }) });
    vi.advanceTimersByTime(300_000);
    expect(relay.relayState(true)).toBe("down");
    await act(async () => {});
    expect(relay.relayState(true)).toBe("up");
    expect(probe.now()).toBe(true);
  });

  test("an answer of down counts as down", async () => {
    const { relay, sidecar } = await load(endpoint, key);
    sidecar.setConn("connected");
    sidecar.answer({ "relay.check": () => ({ up: false }) });
    const probe = availability(relay);
    await act(async () => {});
    expect(probe.now()).toBe(false);
  });
});
