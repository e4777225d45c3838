import { afterEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Inbox, Send } from "lucide-react";
import { FolderSwitchMenu } from "./FolderSwitchMenu";
import type { SwitchSection } from "./sidebarModel";

afterEach(cleanup);

// jsdom has none; the anchored panel only asks to be told of size changes.
vi.stubGlobal(
  "ResizeObserver",
  class {
    observe() {}
    unobserve() {}
    disconnect() {}
  },
);

function sections(onSelect: (key: string) => void): SwitchSection[] {
  return [
    {
      key: "mail",
      items: [
        { key: "inbox", label: "Inbox", icon: Inbox, count: 4, active: true, onSelect: () => onSelect("inbox") },
        { key: "sent", label: "Sent", icon: Send, onSelect: () => onSelect("sent") },
      ],
    },
    { key: "empty", title: "Smart folders", items: [] },
  ];
}

test("the menu's places are made at the first opening, then it opens, picks and closes as before", async () => {
  const picked = vi.fn();
  const { rerender } = render(<FolderSwitchMenu title="Inbox" sections={sections(picked)} />);
  expect(screen.queryByRole("menu")).toBeNull();
  // A render while closed still makes nothing of the items.
  rerender(<FolderSwitchMenu title="Inbox" sections={sections(picked)} />);
  expect(screen.queryByRole("menuitem")).toBeNull();

  const button = screen.getByRole("button", { name: /Inbox/ });
  await act(async () => fireEvent.click(button));
  const items = await screen.findAllByRole("menuitem");
  expect(items.map((item) => item.textContent)).toEqual(["Inbox4", "Sent"]);
  expect(screen.queryByRole("group", { name: "Smart folders" })).toBeNull();

  await act(async () => fireEvent.click(items[1]));
  expect(picked).toHaveBeenCalledWith("sent");
  await waitFor(() => expect(screen.queryByRole("menuitem")).toBeNull());

  // Opened again, the places are there again.
  await act(async () => fireEvent.click(button));
  expect(await screen.findAllByRole("menuitem")).toHaveLength(2);
});
