import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { WhatsNewDialog } from "./WhatsNewDialog";
import { openWhatsNew } from "./whatsNew";

afterEach(cleanup);

test("opens on its window event, takes the focus and closes on Escape, giving the focus back", async () => {
  render(
    <>
      <button type="button">Before</button>
      <WhatsNewDialog />
    </>,
  );
  const before = screen.getByRole("button", { name: "Before" });
  before.focus();
  expect(screen.queryByRole("dialog")).toBeNull();
  act(() => openWhatsNew());
  const dialog = await screen.findByRole("dialog", { name: "What's new" });
  await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
  fireEvent.keyDown(document.activeElement!, { key: "Escape" });
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  await waitFor(() => expect(document.activeElement).toBe(before));
});
