import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { deferred, type Deferred } from "../reader/testMessages";
import type { ContactSuggestion } from "./calendarSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { PeoplePicker } = await import("./PeoplePicker");

// Each contacts.suggest call takes the next pending answer.
let answers: Deferred<ContactSuggestion[]>[] = [];

beforeEach(() => {
  answers = [];
  sidecar.setConn("connected");
  sidecar.answer({
    "contacts.suggest": () => {
      const d = deferred<ContactSuggestion[]>();
      answers.push(d);
      return d.promise;
    },
  });
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

let people: string[] = [];
const onForm = vi.fn();

function Form({ initial = [] as string[] }) {
  const [list, setList] = useState(initial);
  people = list;
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        onForm("submit");
      }}
      onKeyDown={(e) => e.key === "Escape" && onForm("cancel")}
    >
      <PeoplePicker people={list} onChange={setList} />
      <button type="submit">Save</button>
    </form>
  );
}

const input = () => screen.getByRole("combobox", { name: "Invite people" }) as HTMLInputElement;
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const key = (k: string) => fireEvent.keyDown(input(), { key: k });
const options = () => screen.queryAllByRole("option").map((o) => o.textContent);

async function answer(list: ContactSuggestion[], index?: number) {
  // The fake takes the call on the next turn.
  await flush();
  answers[index ?? answers.length - 1]!.resolve(list);
  await flush();
}

test("a typed name with an address in capitals becomes the address alone, in lower case", () => {
  render(<Form />);
  type("Ann Example <Ann.Example@Example.COM>");
  key("Enter");
  expect(people).toEqual(["ann.example@example.com"]);
  expect(input().value).toBe("");
  expect(onForm).not.toHaveBeenCalled();
  expect(screen.getByTitle("ann.example@example.com").textContent).toContain("ann.example@example.com");
});

test("one letter asks nothing; suggestions leave out no-reply and invited people, address matches first", async () => {
  render(<Form initial={["bo@berg.se"]} />);
  type("b");
  expect(sidecar.callsOf("contacts.suggest")).toBe(0);
  type(" be ");
  expect(sidecar.calls.at(-1)?.params).toEqual({ q: "be" });
  await answer([
    { email: "anna@x.se", name: "Anna Bengtsson" },
    { email: "noreply@berg.se", name: "Berg" },
    { email: "Bo@Berg.se", name: "Bo" },
    { email: "ben@x.se", name: "" },
  ]);
  expect(options()).toEqual(["ben@x.se", "Anna Bengtssonanna@x.se"]);
  expect(screen.getAllByRole("option")[0]!.getAttribute("aria-selected")).toBe("true");
});

test("only the latest answer counts, and none after the text got short", async () => {
  render(<Form />);
  type("an");
  type("ann");
  await answer([{ email: "ann@new.se", name: "" }], 1);
  await answer([{ email: "old@old.se", name: "" }], 0);
  expect(options()).toEqual(["ann@new.se"]);
  type("a");
  expect(options()).toEqual([]);
  type("ab");
  type("a");
  await answer([{ email: "late@x.se", name: "" }]);
  expect(options()).toEqual([]);
});

test("arrows wrap, Enter adds the highlighted suggestion with its name, Escape closes the list first", async () => {
  render(<Form />);
  type("jo");
  await answer([
    { email: "jonas@x.se", name: "Jonas" },
    { email: "johan@x.se", name: "Johan" },
  ]);
  key("ArrowUp");
  expect(screen.getAllByRole("option")[1]!.getAttribute("aria-selected")).toBe("true");
  key("ArrowDown");
  key("Enter");
  expect(people).toEqual(["jonas@x.se"]);
  expect(screen.getByTitle("jonas@x.se").textContent).toBe("Jonas");
  type("jo");
  await answer([{ email: "johan@x.se", name: "Johan" }]);
  key("Escape");
  expect(options()).toEqual([]);
  expect(onForm).not.toHaveBeenCalled();
  key("Escape");
  expect(onForm).toHaveBeenCalledWith("cancel");
});

test("a failed suggestion clears the list; typing an address still works", async () => {
  render(<Form />);
  type("jo");
  await answer([{ email: "jonas@x.se", name: "Jonas" }]);
  type("jon");
  await flush();
  answers.at(-1)!.reject(new Error("offline"));
  await flush();
  expect(options()).toEqual([]);
  type("jon@x.se");
  fireEvent.blur(input());
  expect(people).toEqual(["jon@x.se"]);
});

test("keys that add: an address twice adds it once; Tab and comma on no address", () => {
  render(<Form initial={["ann@x.se"]} />);
  type("ANN@x.se");
  key(",");
  expect(people).toEqual(["ann@x.se"]);
  expect(input().value).toBe("");
  type("not an address");
  const comma = fireEvent.keyDown(input(), { key: "," });
  expect(comma).toBe(false);
  const tab = fireEvent.keyDown(input(), { key: "Tab" });
  expect(tab).toBe(true);
  expect(people).toEqual(["ann@x.se"]);
  // A blank text leaves Enter to the form.
  type("  ");
  key("Enter");
  fireEvent.submit(input().form!);
  expect(onForm).toHaveBeenCalledWith("submit");
});

test("Backspace in the empty input removes the last person; a chip's button removes its person", () => {
  render(<Form initial={["a@x.se", "b@x.se", "c@x.se"]} />);
  key("Backspace");
  expect(people).toEqual(["a@x.se", "b@x.se"]);
  fireEvent.click(screen.getByRole("button", { name: "Remove a@x.se" }));
  expect(people).toEqual(["b@x.se"]);
  expect(input().getAttribute("placeholder")).toBe("");
});

test("a pressed suggestion is added without the input losing the focus", async () => {
  render(<Form />);
  input().focus();
  type("jo");
  await answer([{ email: "jonas@x.se", name: "Jonas" }]);
  const pressed = fireEvent.mouseDown(screen.getByRole("option"));
  expect(pressed).toBe(false);
  expect(people).toEqual(["jonas@x.se"]);
  expect(document.activeElement).toBe(input());
});
