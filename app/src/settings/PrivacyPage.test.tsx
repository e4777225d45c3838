import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test } from "vitest";
import { imageRelayStore, loadRemoteImagesStore } from "../core/preferences";
import { PrivacyPage } from "./PrivacyPage";

beforeEach(() => {
  localStorage.clear();
  loadRemoteImagesStore.reload();
  imageRelayStore.reload();
});
afterEach(cleanup);

const help = (label: string) =>
  within(screen.getByText(label).closest<HTMLElement>("[data-settings-row]")!).getByText(/./, { selector: ".text-muted" })
    .textContent;

const relayed = "Images load as each message opens. Senders can see when, but not your IP address.";
const direct = "Images load as each message opens. Senders can see when and from which IP address.";
const blocked = "Images stay blocked until you click Load images on a message, so tracking pixels stay silent.";
const hidden = "Senders can't see your IP address when images load.";
const hiddenOnClick = "Senders can't see your IP address when you click Load images on a message.";
const down =
  "Quillpost's image relay isn't answering, so images stay blocked. Load images on a message loads them straight from the sender.";
const straight = "Images load straight from each sender.";

test.each([
  // remote images, relay wanted, relay up, relay configured → first row, relay row (null: absent)
  [true, true, true, true, relayed, hidden],
  [true, true, false, true, direct, down],
  [true, false, true, true, direct, straight],
  [false, true, true, true, blocked, hiddenOnClick],
  [false, true, false, true, blocked, down],
  [true, true, true, false, direct, null],
  [false, false, false, false, blocked, null],
])("images %s, relay wanted %s, up %s, configured %s", (remote, wanted, up, configured, first, relay) => {
  loadRemoteImagesStore.set(remote);
  imageRelayStore.set(wanted);
  render(<PrivacyPage relayAvailable={up} relayConfigured={configured} pickBase="" />);
  expect(help("Load remote images")).toBe(first);
  if (relay === null) expect(screen.queryByText("Hide your IP address")).toBeNull();
  else expect(help("Hide your IP address")).toBe(relay);
});

test("turning remote images off changes both helps at once", () => {
  render(<PrivacyPage relayAvailable relayConfigured pickBase="" />);
  fireEvent.click(screen.getByRole("switch", { name: "Load remote images" }));
  expect(help("Load remote images")).toBe(blocked);
  expect(help("Hide your IP address")).toBe(hiddenOnClick);
  expect(localStorage.getItem("quillpost.loadRemoteImages")).toBe("0");
});

test("offered times show only with a pick-a-time address, naming its host", () => {
  render(<PrivacyPage relayAvailable={false} relayConfigured={false} pickBase="" />);
  expect(screen.queryByText("Offered times")).toBeNull();
  cleanup();
  render(<PrivacyPage relayAvailable={false} relayConfigured={false} pickBase="https://pick.quillpost.example/p" />);
  expect(help("Offered times")).toMatch(/^Inserting times sends .* in the EU \(pick\.quillpost\.example\)\. It gets/);
});
