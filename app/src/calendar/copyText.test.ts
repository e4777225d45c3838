// @vitest-environment jsdom
import { afterEach, expect, test, vi } from "vitest";
import { copyText } from "./copyText";

const original = Object.getOwnPropertyDescriptor(navigator, "clipboard");
afterEach(() => {
  if (original) Object.defineProperty(navigator, "clipboard", original);
  else delete (navigator as { clipboard?: unknown }).clipboard;
});

function clipboard(writeText: (text: string) => Promise<void>) {
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
}

test("the clipboard interface first", async () => {
  const written: string[] = [];
  clipboard(async (t) => void written.push(t));
  expect(await copyText("https://meet.google.com/abc")).toBe(true);
  expect(written).toEqual(["https://meet.google.com/abc"]);
});

test("a refused clipboard falls back to a hidden text area and the copy command", async () => {
  clipboard(() => Promise.reject(new Error("not allowed")));
  let copied: string | null = null;
  const exec = vi.fn(() => {
    copied = (document.activeElement as HTMLTextAreaElement | null)?.value ?? document.querySelector("textarea")?.value ?? null;
    return true;
  });
  Object.defineProperty(document, "execCommand", { value: exec, configurable: true });
  expect(await copyText("https://zoom.us/j/1")).toBe(true);
  expect(exec).toHaveBeenCalledWith("copy");
  expect(copied).toBe("https://zoom.us/j/1");
  expect(document.querySelector("textarea")).toBeNull();
  exec.mockReturnValue(false);
  expect(await copyText("x")).toBe(false);
});
