import { useState } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MenuSelect } from "./MenuSelect";

afterEach(cleanup);

const options = [
  { value: "all", label: "All accounts" },
  { value: "1", label: "ann@example.com" },
  { value: "2", label: "Work" },
];

function Host({ onChange }: { onChange: (v: string) => void }) {
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState("2");
  return (
    <MenuSelect
      label="Account"
      options={options}
      value={value}
      open={open}
      onOpenChange={setOpen}
      onChange={(v) => {
        setValue(v);
        onChange(v);
      }}
    />
  );
}

test("the list opens on the shown option; arrows move, Escape closes and returns to the toggle", () => {
  render(<Host onChange={() => {}} />);
  const toggle = screen.getByRole("button", { name: "Account: Work" });
  fireEvent.click(toggle);
  expect(screen.getByRole("listbox", { name: "Account" })).toBeTruthy();
  expect(document.activeElement).toBe(screen.getByRole("option", { name: "Work" }));
  fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
  expect(document.activeElement).toBe(screen.getByRole("option", { name: "Work" }));
  fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
  expect(document.activeElement).toBe(screen.getByRole("option", { name: "ann@example.com" }));
  fireEvent.keyDown(document.activeElement!, { key: "Escape" });
  expect(screen.queryByRole("listbox")).toBeNull();
  expect(document.activeElement).toBe(toggle);
});

test("choosing an option changes the value and closes; a press outside closes", () => {
  const onChange = vi.fn();
  render(
    <>
      <Host onChange={onChange} />
      <p>outside</p>
    </>,
  );
  fireEvent.click(screen.getByRole("button", { name: "Account: Work" }));
  fireEvent.click(screen.getByRole("option", { name: "All accounts" }));
  expect(onChange).toHaveBeenCalledWith("all");
  expect(screen.queryByRole("listbox")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Account: All accounts" }));
  fireEvent.mouseDown(screen.getByText("outside"));
  expect(screen.queryByRole("listbox")).toBeNull();
});
