// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { message } from "./testMessages";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { attachmentDay, safeFileName, saveAttachment, threadAttachments } = await import("./attachments");

describe("safeFileName", () => {
  test.each([
    ["report.pdf", "report.pdf"],
    ["../../etc/passwd", "passwd"],
    ["C:\\Users\\ann\\report.pdf", "report.pdf"],
    ["invoice\u202Efdp.exe", "invoicefdp.exe"],
    ["a\u2066b\u2069c\u200e\u200f.txt", "abc.txt"],
    ["tab\there\nand\u0000null\u007f.txt", "tabhereandnull.txt"],
    ["  many    spaces\u00a0 here .txt ", "many spaces here .txt"],
    [". . .", "attachment"],
    ["...hidden", "hidden"],
    ["dir/", "attachment"],
    ["", "attachment"],
  ])("%j → %j", (name, expected) => {
    expect(safeFileName(name)).toBe(expected);
  });

  test("the fallback is the caller's", () => {
    expect(safeFileName("..", "image")).toBe("image");
  });
});

test("the menu lists every message's attachments but no inline parts, newest message first", () => {
  const entries = threadAttachments([
    message("old", { attachments: [{ attachmentId: "a1", filename: "old.pdf", mimeType: "", inline: false }] }, 0),
    message("new", {
      attachments: [
        { attachmentId: "a2", filename: "logo.png", mimeType: "image/png", inline: true },
        { attachmentId: "a3", filename: "new.pdf", mimeType: "application/pdf", inline: false },
      ],
    }, 60),
    message("none", {}, 30),
  ]);
  expect(entries.map((e) => [e.messageId, e.filename])).toEqual([
    ["new", "new.pdf"],
    ["old", "old.pdf"],
  ]);
});

test("the date of a row is the local day", () => {
  expect(attachmentDay(new Date(2026, 0, 5, 23, 59).getTime())).toBe("2026-01-05");
});

describe("saving one attachment", () => {
  const entry = {
    attachmentId: "a1",
    filename: "../q3 report\u202E.pdf",
    mimeType: "",
    inline: false,
    messageId: "m1",
    dateMs: 0,
  };
  let shell: FakeShell | null = null;

  beforeEach(() => {
    sidecar.reset();
    sidecar.setConn("connected");
  });

  afterEach(() => {
    shell?.remove();
    shell = null;
    expect(sidecar.unexpected).toEqual([]);
  });

  test("in the shell: the save dialog with the cleaned name, then attachment.save with the chosen path", async () => {
    shell = installFakeShell({ "plugin:dialog|save": () => "/home/ann/Documents/q3.pdf" });
    sidecar.answer({ "attachment.save": () => null });
    await expect(saveAttachment(entry)).resolves.toBe("saved");
    expect(shell.invoke).toHaveBeenCalledWith("plugin:dialog|save", { options: { defaultPath: "q3 report.pdf" } });
    expect(sidecar.calls).toEqual([
      { method: "attachment.save", params: { messageId: "m1", attachmentId: "a1", path: "/home/ann/Documents/q3.pdf" } },
    ]);
  });

  test("in the shell: a cancelled dialog saves nothing", async () => {
    shell = installFakeShell({ "plugin:dialog|save": () => null });
    await expect(saveAttachment(entry)).resolves.toBe("cancelled");
    expect(sidecar.calls).toEqual([]);
  });

  test("outside the shell: the bytes come as Base64 and leave as a download", async () => {
    sidecar.answer({ "attachment.download": () => ({ base64: btoa("%PDF") }) });
    const created: Blob[] = [];
    const urls = { create: vi.fn((blob: Blob) => (created.push(blob), "blob:x")), revoke: vi.fn() };
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: urls.create, revokeObjectURL: urls.revoke }));
    const clicks: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this);
    });
    await expect(saveAttachment(entry)).resolves.toBe("saved");
    expect(click).toHaveBeenCalledOnce();
    expect(clicks[0]!.download).toBe("q3 report.pdf");
    expect(created[0]!.type).toBe("application/octet-stream");
    expect(await created[0]!.text()).toBe("%PDF");
    expect(urls.revoke).toHaveBeenCalledWith("blob:x");
  });

  test("a failure reaches the caller", async () => {
    sidecar.answer({
      "attachment.download": () => {
        throw new Error("this attachment no longer exists");
      },
    });
    await expect(saveAttachment(entry)).rejects.toThrow("this attachment no longer exists");
  });
});
