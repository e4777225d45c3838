// @vitest-environment node
import { expect, test } from "vitest";
import { isFullAddress, providerForAddress } from "./providerForAddress";

test.each([
  ["maya@icloud.com", "icloud"],
  ["Maya@ME.com", "icloud"],
  ["old@mac.com", "icloud"],
  ["maya@gmail.com", "google"],
  ["maya@googlemail.com", "google"],
  ["maya@outlook.com", "microsoft"],
  ["maya@hotmail.co.uk", "microsoft"],
  ["maya@live.com.au", "microsoft"],
  ["maya@msn.com", "microsoft"],
  ["maya@outlook.fr", "microsoft"],
  ["maya@outlook.example.com", "ask"],
  ["maya@myoutlook.com", "ask"],
  ["maya@lindqvist.studio", "ask"],
  ["odd@name@gmail.com", "google"],
  ["maya@icloud.com.evil.org", "ask"],
])("%s → %s", (address, provider) => {
  expect(providerForAddress(address)).toBe(provider);
});

test.each([
  ["a@b.co", true],
  ["  a@b.co  ", true],
  ["first.last+tag@mail.example.org", true],
  ["a@b", false],
  ["@b.co", false],
  ["a@.co", false],
  ["a@b.", false],
  ["a b@c.de", false],
  ["a@b@c.de", false],
  ["", false],
])("whole address %j: %s", (address, valid) => {
  expect(isFullAddress(address)).toBe(valid);
});
