import { describe, expect, test } from "vitest";
import { adaptTextColours, brightness, hasDesignedBackground, lightenForDark, parseColour } from "./darkColours";

const lightened = (text: string) => lightenForDark(parseColour(text)!);

describe("colours", () => {
  test.each([
    ["#000", "#ffffff"],
    ["#333333", "#cccccc"],
    ["navy", "#8f8fff"],
    ["darkred", "#ff8f8f"],
    ["#777", "#c7c7c7"],
    ["rgb(0, 0, 0)", "#ffffff"],
  ])("%s is lightened to %s", (colour, light) => {
    expect(lightened(colour)).toBe(light);
  });

  test("#777 is dark (119) and #888 is not (136)", () => {
    expect(Math.round(brightness(parseColour("#777")!))).toBe(119);
    expect(Math.round(brightness(parseColour("#888")!))).toBe(136);
  });

  test.each([
    ["  #ABC ", { r: 170, g: 187, b: 204 }],
    ["rgba(0,0,0,0.5)", { r: 0, g: 0, b: 0 }],
    ["rgb(10.4 20.6 30)", { r: 10, g: 21, b: 30 }],
    ["rgb(0 0 0 / 50%)", { r: 0, g: 0, b: 0 }],
    ["DimGrey", { r: 105, g: 105, b: 105 }],
    ["rgb(50%, 0%, 0%)", null],
    ["rgb(0, 0, 50%)", null],
    ["#00000080", null],
    ["#12345", null],
    ["red", null],
    ["darkgrey", null],
    ["black !important", null],
    ["", null],
  ])("parseColour(%j) → %j", (text, colour) => {
    expect(parseColour(text)).toEqual(colour);
  });
});

describe("adaptTextColours", () => {
  test.each([
    ['<p style="color:#000">x</p>', '<p style="color:#ffffff">x</p>'],
    ['<p style="font-size:12px; COLOR : #333333;margin:0">x</p>', '<p style="font-size:12px; COLOR : #cccccc;margin:0">x</p>'],
    ["<p style='color: navy'>x</p>", "<p style='color: #8f8fff'>x</p>"],
    ['<p style="color:rgba(0,0,0,.5)">x</p>', '<p style="color:#ffffff">x</p>'],
    ['<p style="color:#888">x</p>', '<p style="color:#888">x</p>'],
    ['<p style="color:#000 !important">x</p>', '<p style="color:#000 !important">x</p>'],
    ['<p style="color:rgb(0%,0%,0%)">x</p>', '<p style="color:rgb(0%,0%,0%)">x</p>'],
    ['<p style="color:#000000ff">x</p>', '<p style="color:#000000ff">x</p>'],
    ['<p style="color:red">x</p>', '<p style="color:red">x</p>'],
    ['<p style="background-color:#000;border-color:#000">x</p>', '<p style="background-color:#000;border-color:#000">x</p>'],
    ['<font color="#000">x</font>', '<font color="#000">x</font>'],
    ["<style>p{color:#000} .a { margin:0; color: darkred }</style><p>color:#000</p>", "<style>p{color:#ffffff} .a { margin:0; color: #ff8f8f}</style><p>color:#000</p>"],
    ["", ""],
  ])("%s", (html, adapted) => {
    expect(adaptTextColours(html)).toBe(adapted);
  });
});

describe("hasDesignedBackground", () => {
  test.each([
    ['<table bgcolor="#ffffff"><tr><td>x</td></tr></table>', true],
    ["<table bgcolor=white><tr><td>x</td></tr></table>", true],
    ["<td BGCOLOR='#f4f1ec'>x</td>", true],
    ['<table bgcolor="white" style="background-color:#222">x</table>', false],
    ['<table bgcolor="white" style="background-color:#ffffff">x</table>', true],
    ['<table bgcolor="white" style="background-color:var(--x)">x</table>', true],
    ['<table bgcolor="#333">x</table>', false],
    ['<div style="background:#fff">x</div>', true],
    ['<div style="background: url(x.png) no-repeat #FAFAFA">x</div>', true],
    ["<style>body { background-color: whitesmoke }</style>", true],
    ['<div style="background-color:rgba(255,255,255,0.5)">x</div>', true],
    ['<div style="background:#222;color:#fff">x</div>', false],
    ['<div style="background:linear-gradient(#fff,#eee)">x</div>', false],
    ["<p>background: #fff is what we use</p>", true],
    ["<p>plain</p>", false],
    ["", false],
  ])("%s → %s", (html, designed) => {
    expect(hasDesignedBackground(html)).toBe(designed);
  });
});
