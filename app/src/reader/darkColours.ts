// Dark-mode colours of message bodies: recognising a body that paints its own
// light background, and lightening dark text colours of every other body.
// Both read the HTML text with patterns and never build a document.

export interface Colour {
  r: number;
  g: number;
  b: number;
}

const namedColours: Record<string, string> = {
  black: "#000000",
  navy: "#000080",
  darkblue: "#00008b",
  midnightblue: "#191970",
  maroon: "#800000",
  darkred: "#8b0000",
  darkgreen: "#006400",
  darkslategray: "#2f4f4f",
  darkslategrey: "#2f4f4f",
  dimgray: "#696969",
  dimgrey: "#696969",
  gray: "#808080",
  grey: "#808080",
  white: "#ffffff",
  snow: "#fffafa",
  whitesmoke: "#f5f5f5",
  ghostwhite: "#f8f8ff",
  aliceblue: "#f0f8ff",
  ivory: "#fffff0",
  linen: "#faf0e6",
  beige: "#f5f5dc",
  gainsboro: "#dcdcdc",
  lightgray: "#d3d3d3",
  lightgrey: "#d3d3d3",
};

const channel = (text: string) => Math.min(255, Math.max(0, Math.round(parseFloat(text))));

export function parseColour(text: string): Colour | null {
  const t = text.trim().toLowerCase();
  const named = Object.hasOwn(namedColours, t) ? namedColours[t]! : t;
  let m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/.exec(named);
  if (m) {
    const hex = m[1]!.length === 3 ? [...m[1]!].map((d) => d + d).join("") : m[1]!;
    return { r: parseInt(hex.slice(0, 2), 16), g: parseInt(hex.slice(2, 4), 16), b: parseInt(hex.slice(4, 6), 16) };
  }
  // Anything after the third number (an alpha value) is ignored; percentages are not read.
  m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?![\d.]*%)/.exec(t);
  if (m && [m[1], m[2], m[3]].every((n) => !Number.isNaN(parseFloat(n!)))) {
    return { r: channel(m[1]!), g: channel(m[2]!), b: channel(m[3]!) };
  }
  return null;
}

export const brightness = ({ r, g, b }: Colour): number => 0.2126 * r + 0.7152 * g + 0.0722 * b;
export const isLight = (c: Colour): boolean => brightness(c) > 150;
export const isDark = (c: Colour): boolean => brightness(c) < 128;

const hex2 = (n: number) => n.toString(16).padStart(2, "0");

// The same hue at a lightness readable on a dark surface.
export function lightenForDark({ r, g, b }: Colour): string {
  const [rf, gf, bf] = [r / 255, g / 255, b / 255];
  const max = Math.max(rf, gf, bf);
  const min = Math.min(rf, gf, bf);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === rf) h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (max === gf) h = (bf - rf) / d + 2;
    else h = (rf - gf) / d + 4;
    h /= 6;
  }
  const light = Math.max(0.78, 1 - l);
  let rgb: number[];
  if (s === 0) {
    rgb = [light, light, light];
  } else {
    const q = light < 0.5 ? light * (1 + s) : light + s - light * s;
    const p = 2 * light - q;
    const hue = (t: number) => {
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
      if (t < 1 / 6) return p + (q - p) * 6 * t;
      if (t < 1 / 2) return q;
      if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
      return p;
    };
    rgb = [hue(h + 1 / 3), hue(h), hue(h - 1 / 3)];
  }
  return "#" + rgb.map((v) => hex2(Math.round(v * 255))).join("");
}

const colourDeclaration = /(^|;)(\s*color\s*:\s*)([^;]*)/gi;

function adaptDeclarations(list: string): string {
  return list.replace(colourDeclaration, (whole, start: string, name: string, value: string) => {
    const colour = parseColour(value);
    return colour && isDark(colour) ? start + name + lightenForDark(colour) : whole;
  });
}

export function adaptTextColours(html: string): string {
  if (!html) return html;
  return html
    .replace(/(\sstyle\s*=\s*")([^"]*)"/gi, (_, open: string, list: string) => `${open}${adaptDeclarations(list)}"`)
    .replace(/(\sstyle\s*=\s*')([^']*)'/gi, (_, open: string, list: string) => `${open}${adaptDeclarations(list)}'`)
    .replace(/(<style\b[^>]*>)([\s\S]*?)(<\/style\s*>)/gi, (_, open: string, css: string, close: string) =>
      open + css.replace(/\{([^{}]*)\}/g, (__, list: string) => `{${adaptDeclarations(list)}}`) + close,
    );
}

const attributeValue = (tag: string, name: string): string | null => {
  const m = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`, "i").exec(tag);
  return m ? (m[1] ?? m[2] ?? m[3] ?? "") : null;
};

function lightBgcolor(tag: string): boolean {
  const bgcolor = attributeValue(tag, "bgcolor");
  const colour = bgcolor === null ? null : parseColour(bgcolor);
  if (!colour || !isLight(colour)) return false;
  // A background colour in the tag's own style wins over the attribute.
  const style = attributeValue(tag, "style") ?? "";
  const declared = /background-color\s*:\s*([^;]*)/i.exec(style);
  return !(declared && parseColour(declared[1]!));
}

const lightWord = (text: string) => {
  const colour = parseColour(text);
  return colour !== null && isLight(colour);
};

export function hasDesignedBackground(html: string): boolean {
  if (!html) return false;
  for (const [tag] of html.matchAll(/<[a-z][^>]*\sbgcolor\s*=[^>]*>/gi)) {
    if (lightBgcolor(tag)) return true;
  }
  for (const [, value] of html.matchAll(/background(?:-color)?\s*:\s*([^;"'}]*)/gi)) {
    if (lightWord(value!) || value!.trim().split(/\s+/).some(lightWord)) return true;
  }
  return false;
}
