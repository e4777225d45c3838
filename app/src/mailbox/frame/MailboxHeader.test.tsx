import { afterEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { shortcutHint } from "../../core/keymap";
import { MailboxHeader, type MailboxHeaderProps } from "./MailboxHeader";

afterEach(cleanup);

function header(patch: Partial<MailboxHeaderProps> = {}) {
  const props: MailboxHeaderProps = {
    title: "Arrivals",
    sections: [],
    narrow: false,
    railWidth: 190,
    railHidden: false,
    drawerShown: false,
    searchText: "",
    onSearch: () => {},
    canSend: true,
    onCompose: () => {},
    fetching: false,
    checking: false,
    onFetch: () => {},
    onCycleRail: () => {},
    ...patch,
  };
  return render(<MailboxHeader {...props} />);
}

const fetchButton = () => screen.getByRole("button", { name: /^Fetch/ });

test.each([
  // fetching, checking → disabled, title, label
  [false, false, false, `Fetch mail (${shortcutHint("refresh")})`, "Fetch mail"],
  [true, false, true, "Fetching…", "Fetching mail"],
  [false, true, false, "Checking for new mail…", "Fetching mail"],
])("fetching %s, checking %s: the fetch button is disabled %s", (fetching, checking, disabled, title, label) => {
  header({ fetching, checking });
  const button = fetchButton();
  expect((button as HTMLButtonElement).disabled).toBe(disabled);
  expect(button.getAttribute("aria-label")).toBe(label);
  expect(button.getAttribute("title") ?? button.getAttribute("data-tip")).toBe(title);
});

test("Compose sits in the header only while the rail is hidden and the account may send", () => {
  const onCompose = vi.fn();
  header({ railHidden: true, onCompose });
  fireEvent.click(screen.getByRole("button", { name: "Compose" }));
  expect(onCompose).toHaveBeenCalled();
  cleanup();
  header({ railHidden: false });
  expect(screen.queryByRole("button", { name: "Compose" })).toBeNull();
  cleanup();
  header({ railHidden: true, canSend: false });
  expect(screen.queryByRole("button", { name: "Compose" })).toBeNull();
});

test("the header is a drag region and leaves room for the window buttons unless the day drawer is there", () => {
  const { container } = header();
  const row = container.querySelector("header")!;
  expect(row.getAttribute("data-drag-region")).toBe("true");
  expect(row.className).toContain("app-titlebar-end");
  expect(row.style.gridTemplateColumns).toBe("minmax(9rem,1fr) minmax(0,36rem) minmax(9rem,1fr)");
  cleanup();
  const narrow = header({ narrow: true, drawerShown: true }).container.querySelector("header")!;
  expect(narrow.className).not.toContain("app-titlebar-end");
  expect(narrow.style.gridTemplateColumns).toBe("minmax(0,9rem) minmax(0,1fr) auto");
});

test("in the overlay title-bar mode the left inset makes room for the traffic lights beside the rail", () => {
  document.documentElement.setAttribute("data-titlebar", "overlay");
  try {
    const wide = header({ railWidth: 48 }).container.querySelector("header")!;
    expect(wide.style.paddingLeft).toBe("48px");
    cleanup();
    const full = header({ railWidth: 190 }).container.querySelector("header")!;
    expect(full.style.paddingLeft).toBe("16px");
  } finally {
    document.documentElement.removeAttribute("data-titlebar");
  }
});
