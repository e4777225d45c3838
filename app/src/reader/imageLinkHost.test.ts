// The shell's navigation guard and the page must name the same zoom-link host.
import { expect, test } from "vitest";
import shellHeader from "../../../src/shell/image_link_host.h?raw";
import { imageLinkHost } from "./zoomLinks";

test("the page's zoom-link host is the shell's", () => {
  const m = /kImageLinkHost\s*=\s*"([^"]*)"/.exec(shellHeader);
  expect(m?.[1]).toBe(imageLinkHost);
});
