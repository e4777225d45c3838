import { afterEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { isMarkdownFile, MarkdownFileQuestion } from "./MarkdownFileQuestion";

afterEach(cleanup);

test.each([
  ["notes.md", "", true],
  ["NOTES.MARKDOWN", "", true],
  ["readme", "text/markdown", true],
  ["notes.md.txt", "text/plain", false],
  ["mdfile", "", false],
])("isMarkdownFile(%s, %j) is %s", (name, type, expected) => {
  expect(isMarkdownFile({ name, type })).toBe(expected);
});

function mount(file: File) {
  const handlers = { onInsertHtml: vi.fn(), onAttach: vi.fn(), onClose: vi.fn() };
  render(<MarkdownFileQuestion file={file} {...handlers} />);
  return handlers;
}

test("Insert text closes the bar and hands over the file's Markdown as HTML", async () => {
  const h = mount(new File(["# Plan\n\n- [x] done\n- [ ] open"], "plan.md"));
  expect(screen.getByText("plan.md: put its text in the message, or attach the file?")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Insert text" }));
  expect(h.onClose).toHaveBeenCalled();
  await waitFor(() => expect(h.onInsertHtml).toHaveBeenCalled());
  const html = h.onInsertHtml.mock.calls[0]![0] as string;
  expect(html).toContain("<h1>Plan</h1>");
  expect(html).toContain('data-type="taskList"');
});

test("Attach adds the file in Base64 with a local id, as text/markdown when it has no type", async () => {
  const h = mount(new File(["é\n"], "notes.markdown"));
  fireEvent.click(screen.getByRole("button", { name: "Attach" }));
  await waitFor(() => expect(h.onAttach).toHaveBeenCalled());
  const attachment = h.onAttach.mock.calls[0]![0];
  expect(attachment).toMatchObject({ filename: "notes.markdown", mimeType: "text/markdown", size: 3, data: "w6kK" });
  expect(attachment.attachmentId).toMatch(/^local:[0-9a-f-]{36}$/);
});

test("Neither closes the bar and adds nothing; a file that cannot be read adds nothing either", async () => {
  const h = mount(new File(["x"], "a.md"));
  fireEvent.click(screen.getByRole("button", { name: "Neither" }));
  expect(h.onClose).toHaveBeenCalled();
  cleanup();
  const broken = new File(["x"], "b.md");
  broken.text = () => Promise.reject(new Error("gone"));
  const h2 = mount(broken);
  fireEvent.click(screen.getByRole("button", { name: "Insert text" }));
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(h2.onInsertHtml).not.toHaveBeenCalled();
  expect(h.onInsertHtml).not.toHaveBeenCalled();
  expect(h.onAttach).not.toHaveBeenCalled();
});
