import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { installLayoutShims } from "./editorTestShims";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

installLayoutShims();
const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { Composer } = await import("./Composer");
type ComposerSnapshot = import("./Composer").ComposerSnapshot;

const mib = 1024 * 1024;
const gmail = { id: 1, email: "maya@example.com", provider: "gmail" };
const icloud = { id: 3, email: "maya@icloud.example", provider: "icloud" };

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

// A small file that says it is `size` bytes: the limits read the size, the
// reads the bytes.
function file(name: string, size: number, type = "application/pdf"): File {
  const f = new File([new Uint8Array([1, 2, 3])], name, { type });
  Object.defineProperty(f, "size", { value: size });
  return f;
}

function mount(account = gmail) {
  const snapshotRef: { current: ComposerSnapshot | null } = { current: null };
  render(
    <Composer mode="new" accounts={[account]} onSend={() => {}} onClose={() => {}} snapshotRef={snapshotRef} initial={{ to: "ann@example.com" }} />,
  );
  return snapshotRef;
}

function attach(...files: File[]) {
  fireEvent.change(screen.getByTestId("composer-file-input"), { target: { files } });
}

const chips = () => within(screen.getByRole("list", { name: "Attachments" })).getAllByRole("listitem");

function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

test("on Gmail a 24 MiB file is attached; a 26 MiB one is marked too large, without its data", async () => {
  const snapshotRef = mount();
  attach(file("small.pdf", 24 * mib), file("big.mov", 26 * mib, "video/quicktime"));
  await waitFor(() => expect(chips()).toHaveLength(2));
  expect(chips()[0]!.textContent).toContain("24.0 MB");
  expect(within(chips()[1]!).getByRole("button", { name: "Too large to attach: share as a link" })).toBeTruthy();
  const list = snapshotRef.current!()!.attachments!;
  expect(list[0]).toMatchObject({ filename: "small.pdf", mimeType: "application/pdf", size: 24 * mib, data: "AQID" });
  expect(list[0]!.attachmentId).toMatch(/^local:[0-9a-f-]{36}$/);
  expect(list[1]).toMatchObject({ filename: "big.mov", share: { state: "needed" } });
  expect(list[1]!.data).toBeUndefined();
  expect((screen.getByRole("button", { name: "Send" }) as HTMLButtonElement).disabled).toBe(true);
});

test("two 15 MiB files on iCloud are over its limit; sharing as links shares exactly one", async () => {
  sidecar.answer({ "files.shareStart": () => new Promise(() => {}) });
  mount(icloud);
  attach(file("a.pdf", 15 * mib), file("b.pdf", 15 * mib));
  const bar = await screen.findByRole("alert");
  expect(bar.textContent).toContain("The attachments add up to 30.0 MB; iCloud takes at most 20.0 MB.");
  fireEvent.click(within(bar).getByRole("button", { name: "Share large files as links" }));
  await waitFor(() => expect(sidecar.callsOf("files.shareStart")).toBe(1));
  expect(sidecar.calls.find((c) => c.method === "files.shareStart")?.params).toEqual({
    accountId: 3,
    filename: "a.pdf",
    mimeType: "application/pdf",
    size: 15 * mib,
  });
  expect(chips()[0]!.textContent).toContain("Uploading 0%");
  expect(screen.queryByRole("alert")).toBeNull();
});

test("a 25 MiB upload reports 40, 80 and 100 %; the finished link replaces the chip at the end of the message", async () => {
  const chunks: ReturnType<typeof deferred>[] = [];
  const finish = deferred();
  sidecar.answer({
    "files.shareStart": () => ({ uploadId: "u1", cloud: "Google Drive" }),
    "files.shareChunk": () => {
      const d = deferred();
      chunks.push(d);
      return d.promise;
    },
    "files.shareFinish": () => finish.promise,
  });
  mount();
  attach(file("film.mov", 25 * mib, "video/quicktime"));
  await waitFor(() => expect(chips()).toHaveLength(1));
  fireEvent.click(screen.getByRole("button", { name: "Share film.mov as a link instead" }));
  const seen: string[] = [];
  for (let i = 0; i < 3; i++) {
    await waitFor(() => expect(chunks).toHaveLength(i + 1));
    await act(async () => chunks[i]!.resolve(null));
    await waitFor(() => expect(chips()[0]?.textContent).toMatch(/Uploading to Google Drive \d+%/));
    seen.push(/\d+%/.exec(chips()[0]!.textContent!)![0]);
  }
  expect(seen).toEqual(["40%", "80%", "100%"]);
  const offsets = sidecar.calls.filter((c) => c.method === "files.shareChunk").map((c) => c.params?.offset);
  expect(offsets).toEqual([0, 10 * mib, 20 * mib]);
  await act(async () => finish.resolve({ url: "https://drive.example/s/u1", cloud: "Google Drive" }));
  await waitFor(() => expect(screen.queryByRole("list", { name: "Attachments" })).toBeNull());
  const last = screen.getByRole("textbox", { name: "Message" }).lastElementChild!;
  expect(last.innerHTML).toBe('<a target="_blank" rel="noopener noreferrer nofollow" href="https://drive.example/s/u1">film.mov</a> (25.0 MB, Google Drive)');
});

test("removing a file while it uploads stops it: no further chunk, no finish, no link", async () => {
  const first = deferred();
  sidecar.answer({
    "files.shareStart": () => ({ uploadId: "u1", cloud: "OneDrive" }),
    "files.shareChunk": () => first.promise,
    "files.shareFinish": () => ({ url: "https://x.example/s/u1", cloud: "OneDrive" }),
  });
  mount();
  attach(file("a.zip", 26 * mib));
  fireEvent.click(await screen.findByRole("button", { name: "Too large to attach: share as a link" }));
  await waitFor(() => expect(sidecar.callsOf("files.shareChunk")).toBe(1));
  fireEvent.click(screen.getByRole("button", { name: "Remove a.zip" }));
  await act(async () => first.resolve(null));
  await act(async () => new Promise((r) => setTimeout(r, 20)));
  expect(sidecar.callsOf("files.shareChunk")).toBe(1);
  expect(sidecar.callsOf("files.shareFinish")).toBe(0);
  expect(screen.getByRole("textbox", { name: "Message" }).querySelector("a")).toBeNull();
});

test("without a storage the bar offers one; connecting shares the waiting files, a failure marks them", async () => {
  let connected = false;
  sidecar.answer({
    "files.shareStart": () => (connected ? new Promise(() => {}) : { connect: true }),
    "files.connectStorage": () => {
      connected = true;
      return null;
    },
  });
  mount();
  attach(file("a.zip", 26 * mib));
  fireEvent.click(await screen.findByRole("button", { name: "Too large to attach: share as a link" }));
  const bar = await screen.findByRole("group", { name: "Connect a storage" });
  expect(bar.textContent).toContain("Large files go out as a link from Google Drive or OneDrive.");
  expect(chips()[0]!.textContent).toContain("Too large to attach");
  fireEvent.click(within(bar).getByRole("button", { name: "Connect Google Drive" }));
  await waitFor(() => expect(sidecar.callsOf("files.shareStart")).toBe(2));
  expect(sidecar.calls.find((c) => c.method === "files.connectStorage")?.params).toEqual({ cloud: "drive" });
  expect(screen.queryByRole("group", { name: "Connect a storage" })).toBeNull();

  cleanup();
  sidecar.answer({
    "files.shareStart": () => ({ connect: true }),
    "files.connectStorage": () => {
      throw new Error("sign-in was cancelled");
    },
  });
  mount();
  attach(file("b.zip", 26 * mib));
  fireEvent.click(await screen.findByRole("button", { name: "Too large to attach: share as a link" }));
  fireEvent.click(await screen.findByRole("button", { name: "Connect OneDrive" }));
  const failed = await screen.findByRole("button", { name: "Upload failed, try again" });
  expect(failed.getAttribute("title")).toBe("sign-in was cancelled");
});

test("a dropped file becomes an attachment, never an inline image; a chip drag is not a file drop", async () => {
  mount();
  const form = screen.getByRole("form", { name: "New message" });
  const picture = file("shot.png", 1200, "image/png");
  fireEvent.dragOver(form, { dataTransfer: { types: ["Files"], files: [picture], dropEffect: "" } });
  expect(screen.getByText("Drop to attach")).toBeTruthy();
  fireEvent.drop(screen.getByRole("textbox", { name: "Message" }), { dataTransfer: { types: ["Files"], files: [picture] } });
  await waitFor(() => expect(chips()).toHaveLength(1));
  expect(screen.queryByText("Drop to attach")).toBeNull();
  expect(screen.getByRole("textbox", { name: "Message" }).querySelector("img")).toBeNull();
  fireEvent.dragOver(form, { dataTransfer: { types: ["Files", "application/x-quillpost-recipient"], files: [] } });
  expect(screen.queryByText("Drop to attach")).toBeNull();
});

describe.each([
  ["picked", (f: File[]) => attach(...f)],
  ["dropped", (f: File[]) => fireEvent.drop(screen.getByRole("textbox", { name: "Message" }), { dataTransfer: { types: ["Files"], files: f } })],
])("a Markdown file %s in the form", (_how, give) => {
  const plan = () => new File(["# Plan\n\n- [ ] call Bo\n"], "plan.md", { type: "text/markdown" });
  const question = () => screen.queryByRole("group", { name: "Markdown file" });

  test("Insert text puts it in the message as rich text and attaches nothing; Attach adds it with its bytes", async () => {
    const snapshotRef = mount();
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Message" }).getAttribute("contenteditable")).toBe("true"));
    give([plan()]);
    expect(await screen.findByText("plan.md: put its text in the message, or attach the file?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Insert text" }));
    const message = screen.getByRole("textbox", { name: "Message" });
    await waitFor(() => expect(message.querySelector("h1")?.textContent).toBe("Plan"));
    expect(message.querySelector('[data-type="taskList"]')).toBeTruthy();
    expect(question()).toBeNull();
    expect(screen.queryByRole("list", { name: "Attachments" })).toBeNull();

    give([plan()]);
    await waitFor(() => expect(question()).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: "Attach" }));
    await waitFor(() => expect(chips()).toHaveLength(1));
    expect(chips()[0]!.textContent).toContain("plan.md");
    expect(within(chips()[0]!).queryByRole("button", { name: "Share plan.md as a link instead" })).toBeNull();
    expect(question()).toBeNull();
    const sent = snapshotRef.current!()!.attachments!;
    expect(sent).toEqual([
      expect.objectContaining({ filename: "plan.md", mimeType: "text/markdown", data: btoa("# Plan\n\n- [ ] call Bo\n") }),
    ]);
    expect(sent[0]!.attachmentId).toMatch(/^local:/);
  });

  test("with another file in the same batch it is attached without asking", async () => {
    mount();
    give([plan(), file("a.pdf", 1000)]);
    await waitFor(() => expect(chips()).toHaveLength(2));
    expect(question()).toBeNull();
  });
});

test("a single Markdown file asks first; switching the account applies its limit at once", async () => {
  mount();
  attach(new File(["# Plan"], "plan.md", { type: "text/markdown" }));
  expect(await screen.findByRole("group", { name: "Markdown file" })).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Neither" }));
  cleanup();
  render(<Composer mode="new" accounts={[gmail, icloud]} onSend={() => {}} onClose={() => {}} initial={{ to: "ann@example.com" }} />);
  attach(file("a.pdf", 22 * mib));
  await waitFor(() => expect(chips()).toHaveLength(1));
  expect(screen.queryByRole("alert")).toBeNull();
  fireEvent.change(screen.getByRole("combobox", { name: "From" }), { target: { value: "3" } });
  expect((await screen.findByRole("alert")).textContent).toContain("iCloud takes at most 20.0 MB");
});
