import { describe, expect, test } from "vitest";
import {
  bareAddress,
  emailAddressPattern,
  mailtoAddress,
  noReplyPattern,
  parseAddresses,
  parseAddressList,
  splitNameAndAddress,
} from "./addresses";

describe("parseAddressList", () => {
  test.each([
    ["Doe, John <john@example.com>", ['"Doe, John" <john@example.com>']],
    ['"Doe, John" <john@example.com>, ada@example.com', ['"Doe, John" <john@example.com>', "ada@example.com"]],
    ["Ada <ada@example.com>, <odd,comma@example.com>", ["Ada <ada@example.com>", "<odd,comma@example.com>"]],
    ["a@example.com, b@example.com", ["a@example.com", "b@example.com"]],
    ["a@example.com,, b@example.com ,", ["a@example.com", "b@example.com"]],
    ["Doe, b@example.com", ["Doe", "b@example.com"]],
    ['Van "der" Berg, Anna Maria <anna@example.com>', ['"Van der Berg, Anna Maria" <anna@example.com>']],
    ["Smith, Jr., Bob <bob@example.com>", ['"Smith, Jr., Bob" <bob@example.com>']],
    ["team: a@example.com", ["team: a@example.com"]],
    ["just a name", ["just a name"]],
    ["", []],
    [null, []],
  ])("%j → %j", (text, entries) => {
    expect(parseAddressList(text)).toEqual(entries);
  });
});

describe("parseAddresses", () => {
  test("splits each entry and drops those without an address", () => {
    expect(parseAddresses('Doe, John <john@example.com>, "Ada L" <ada@example.com>, Nobody <>, b@example.com')).toEqual([
      { name: "Doe, John", email: "john@example.com" },
      { name: "Ada L", email: "ada@example.com" },
      { name: "", email: "b@example.com" },
    ]);
  });
});

describe("splitNameAndAddress", () => {
  test.each([
    ["ada@example.com", { name: "", email: "ada@example.com" }],
    ['  "Lovelace, Ada"  < ada@example.com >  ', { name: "Lovelace, Ada", email: "ada@example.com" }],
    ["Ada <ada@example.com>", { name: "Ada", email: "ada@example.com" }],
    ["<ada@example.com>", { name: "", email: "ada@example.com" }],
  ])("%j → %j", (entry, split) => {
    expect(splitNameAndAddress(entry)).toEqual(split);
  });
});

describe("bareAddress", () => {
  test.each([
    ["Ada Lovelace <Ada.Lovelace@Example.COM>", "ada.lovelace@example.com"],
    ["  Bob@Example.com ", "bob@example.com"],
    ["a <x@y.z> <second@y.z>", "x@y.z"],
  ])("%s → %s", (text, bare) => {
    expect(bareAddress(text)).toBe(bare);
  });
});

describe("patterns", () => {
  test.each([
    ["ada@example.com", true],
    ["ada@localhost", false],
    ["ada example@example.com", false],
    ["a@b@c.d", false],
    ["@example.com", false],
  ])("emailAddressPattern %s → %s", (text, ok) => {
    expect(emailAddressPattern.test(text)).toBe(ok);
  });

  test.each([
    ["no-reply@example.com", true],
    ["NoReply@example.com", true],
    ["do-not-reply@example.com", true],
    ["donotreply@example.com", true],
    ["do-notreply@example.com", true],
    ["notification@example.com", true],
    ["notifications-abc@example.com", true],
    ["notify.me@example.com", true],
    ["mailer-daemon@example.com", true],
    ["mailer@example.com", true],
    ["bounces+abc@example.com", true],
    ["bounce-1@example.com", true],
    ["postmaster@example.com", true],
    ["replies@example.com", false],
    ["notifyme@example.com", false],
    ["noreplying@example.com", false],
    ["ada.no-reply@example.com", false],
  ])("noReplyPattern %s → %s", (text, match) => {
    expect(noReplyPattern.test(text)).toBe(match);
  });
});

describe("mailtoAddress", () => {
  test.each([
    ["mailto:ada%40example.com?subject=Hello%20there", "ada@example.com"],
    ["MAILTO:Ada@Example.com", "Ada@Example.com"],
    ["mailto:?subject=x", null],
    ["mailto:", null],
    ["mailto:bad%zz@example.com", "bad%zz@example.com"],
    ["https://example.com/", null],
  ])("%s → %j", (url, address) => {
    expect(mailtoAddress(url)).toBe(address);
  });
});
