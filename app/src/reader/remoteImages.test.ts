// @vitest-environment jsdom
import { afterEach, describe, expect, test } from "vitest";
import { blockTrackersStore, cleanLinksStore, imageRelayStore, loadRemoteImagesStore } from "../core/preferences";
import {
  blockTrackersEnabled,
  cleanLinksEnabled,
  imageRelayEnabled,
  remoteImagesAllowed,
  setBlockTrackers,
  setRemoteImages,
  toggleRemoteImages,
} from "./privacyPrefs";
import { blockedImagesText, remoteImageRule, type RemoteImageInputs } from "./remoteImages";

const stores = [loadRemoteImagesStore, imageRelayStore, blockTrackersStore, cleanLinksStore];

afterEach(() => {
  localStorage.clear();
  stores.forEach((s) => s.reload());
});

describe("privacy switches", () => {
  test("all four are on by default and off only with a stored 0", () => {
    expect([remoteImagesAllowed(), imageRelayEnabled(), blockTrackersEnabled(), cleanLinksEnabled()]).toEqual([
      true,
      true,
      true,
      true,
    ]);
    localStorage.setItem("quillpost.loadRemoteImages", "0");
    localStorage.setItem("quillpost.imageRelay", "yes");
    stores.forEach((s) => s.reload());
    expect(remoteImagesAllowed()).toBe(false);
    expect(imageRelayEnabled()).toBe(true);
  });

  test("setters store 1 or 0; toggling flips the current value", () => {
    setBlockTrackers(false);
    expect(localStorage.getItem("quillpost.blockTrackers")).toBe("0");
    setRemoteImages(true);
    toggleRemoteImages();
    expect(remoteImagesAllowed()).toBe(false);
    expect(localStorage.getItem("quillpost.loadRemoteImages")).toBe("0");
  });
});

describe("the message body rule", () => {
  const base: RemoteImageInputs = {
    remoteImages: true,
    blockImages: false,
    relayEnabled: true,
    relayAvailable: true,
    loadAnyway: false,
    relayConfigured: true,
  };
  test.each<[string, Partial<RemoteImageInputs>, { showRemote: boolean; relayed: boolean; relayDown: boolean }]>([
    ["everything on and the relay answering: relayed", {}, { showRemote: true, relayed: true, relayDown: false }],
    ["relay switched off: direct", { relayEnabled: false }, { showRemote: true, relayed: false, relayDown: false }],
    ["no relay built in: direct", { relayConfigured: false, relayAvailable: false }, { showRemote: true, relayed: false, relayDown: false }],
    ["relay not answering: blocked", { relayAvailable: false }, { showRemote: false, relayed: false, relayDown: true }],
    ["relay down, Load images pressed: direct", { relayAvailable: false, loadAnyway: true }, { showRemote: true, relayed: false, relayDown: true }],
    ["remote images off: blocked", { remoteImages: false }, { showRemote: false, relayed: false, relayDown: false }],
    ["remote images off, Load images pressed: relayed", { remoteImages: false, loadAnyway: true }, { showRemote: true, relayed: true, relayDown: false }],
    ["spam view with remote images on: blocked", { blockImages: true }, { showRemote: false, relayed: false, relayDown: false }],
    ["spam view, Load images pressed", { blockImages: true, loadAnyway: true }, { showRemote: true, relayed: true, relayDown: false }],
  ])("%s", (_, change, expected) => {
    expect(remoteImageRule({ ...base, ...change })).toMatchObject(expected);
  });

  test("the bar explains what loading would do", () => {
    const base2 = "Remote images are blocked to protect your privacy.";
    expect(blockedImagesText(remoteImageRule({ ...base, remoteImages: false }))).toBe(
      base2 + " Loading them keeps your IP address hidden.",
    );
    expect(blockedImagesText(remoteImageRule({ ...base, relayAvailable: false }))).toBe(
      base2 + " The image relay isn't answering, so loading them shows senders your IP address.",
    );
    expect(blockedImagesText(remoteImageRule({ ...base, remoteImages: false, relayEnabled: false }))).toBe(base2);
    expect(blockedImagesText(remoteImageRule({ ...base, remoteImages: false, relayConfigured: false, relayAvailable: false }))).toBe(base2);
  });
});
