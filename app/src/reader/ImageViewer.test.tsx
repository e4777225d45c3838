import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { ImageViewer } from "./ImageViewer";
import { showImage } from "./imageActions";
import { openImageViewer, zoomLink } from "./zoomLinks";

let shell: FakeShell | null = null;

afterEach(() => {
  cleanup();
  shell?.remove();
  shell = null;
  document.body.innerHTML = "";
});

// An email frame of message `id` whose pictures carry zoom indexes.
function frameWithPictures(id: string, count: number) {
  const frame = document.createElement("iframe");
  frame.setAttribute("data-email-frame", "");
  frame.setAttribute("title", id);
  document.body.append(frame);
  const doc = frame.contentDocument!;
  for (let i = 0; i < count; i++) {
    const img = doc.createElement("img");
    img.setAttribute("src", `data:image/png;base64,P${i}`);
    img.setAttribute("alt", `Picture ${i}`);
    img.setAttribute("data-zoom-index", String(i));
    doc.body.append(img);
  }
  return frame;
}

test("a zoom target opens that picture of that message; an unknown one is ignored", () => {
  frameWithPictures("other", 3);
  frameWithPictures("m/1", 3);
  render(<ImageViewer />);
  act(() => openImageViewer({ messageId: "m/1", index: 9 }));
  expect(screen.queryByRole("dialog")).toBeNull();
  act(() => openImageViewer({ messageId: "m/1", index: 2 }));
  const dialog = screen.getByRole("dialog", { name: "Picture 2" });
  expect(dialog.querySelector("img")!.getAttribute("src")).toBe("data:image/png;base64,P2");
  expect(screen.getByText("Picture 2.png")).toBeTruthy();
  expect(screen.queryByRole("button", { name: /Open/ })).toBeNull();
});

test("a zoom target never opens a remote picture that its body left blocked", () => {
  const frame = frameWithPictures("m1", 1);
  const remote = frame.contentDocument!.createElement("img");
  remote.setAttribute("src", "https://tracker.example/p.gif");
  remote.setAttribute("data-zoom-index", "1");
  frame.contentDocument!.body.append(remote);
  frame.setAttribute("data-remote-images-blocked", "");
  render(<ImageViewer />);
  act(() => openImageViewer({ messageId: "m1", index: 1 }));
  expect(screen.queryByRole("dialog")).toBeNull();
  act(() => openImageViewer({ messageId: "m1", index: 0 }));
  expect(screen.getByRole("dialog", { name: "Picture 0" })).toBeTruthy();
});

test("a resolved picture opens with its note; Escape closes it and reaches no other handler", () => {
  render(<ImageViewer />);
  const other = vi.fn();
  window.addEventListener("keydown", other);
  act(() => showImage({ src: "data:image/png;base64,AA", alt: "" }, "Saved"));
  expect(screen.getByRole("dialog", { name: "Image" })).toBeTruthy();
  expect(screen.getByRole("status").textContent).toBe("Saved");
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(screen.queryByRole("dialog")).toBeNull();
  expect(other).not.toHaveBeenCalled();
  window.removeEventListener("keydown", other);
});

test("a press on the background closes it, one on the picture does not", () => {
  render(<ImageViewer />);
  act(() => showImage({ src: "data:image/png;base64,AA", alt: "A" }));
  fireEvent.mouseDown(screen.getByRole("img", { name: "A" }));
  expect(screen.getByRole("dialog")).toBeTruthy();
  fireEvent.mouseDown(screen.getByRole("dialog"));
  expect(screen.queryByRole("dialog")).toBeNull();
});

test("in the shell the email-image event's path reopens the picture, and Open is offered", async () => {
  shell = installFakeShell({ "plugin:event|listen": () => null });
  frameWithPictures("m1", 3);
  render(<ImageViewer />);
  await vi.waitFor(() => expect(shell!.listening("email-image")).toBe(1));
  act(() => shell!.emit("email-image", new URL(zoomLink("m1", 1)).pathname));
  expect(screen.getByRole("dialog", { name: "Picture 1" })).toBeTruthy();
  expect(screen.getByRole("button", { name: "Open" })).toBeTruthy();
  act(() => shell!.emit("email-image", "/not-a-zoom-path"));
  expect(screen.getByRole("dialog", { name: "Picture 1" })).toBeTruthy();
});

test("Copy that fails tells the user to save instead", async () => {
  render(<ImageViewer />);
  act(() => showImage({ src: "https://example.com/a.png", alt: "A" }));
  Object.defineProperty(navigator, "clipboard", {
    value: { write: vi.fn(async () => Promise.reject(new Error("denied"))) },
    configurable: true,
  });
  fireEvent.click(screen.getByRole("button", { name: "Copy" }));
  await vi.waitFor(() => expect(screen.getByRole("status").textContent).toBe("This image can't be copied; save it instead."));
});
