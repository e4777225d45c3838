// The sanitiser's cases, shared by the jsdom unit test and the Chromium run.
// Each gives the exact sanitised output.
export interface SanitizeCase {
  name: string;
  input: string | null;
  output: string;
}

const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg==";

export const sanitizeCases: SanitizeCase[] = [
  // script addresses, however they are disguised
  { name: "script URL with a leading space and a tab inside the scheme", input: '<a href=" java\tscript:alert(1)">click</a>', output: "<a>click</a>" },
  { name: "script URL with a newline reference inside the scheme", input: '<a href="java&#x0A;script:alert(1)">x</a>', output: "<a>x</a>" },
  { name: "script URL after a control character", input: '<a href="&#14;javascript:alert(1)">x</a>', output: "<a>x</a>" },
  { name: "script URL after a line separator", input: '<a href="\u2028javascript:alert(1)">x</a>', output: "<a>x</a>" },
  { name: "script URL after an ideographic space", input: '<a href="\u3000javascript:alert(1)">x</a>', output: "<a>x</a>" },
  { name: "script URL in capitals", input: '<a href="JAVASCRIPT:alert(1)">x</a>', output: "<a>x</a>" },
  { name: "script URL in an SVG link", input: '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>', output: "<svg><a><text>x</text></a></svg>" },
  { name: "script URL as a video poster", input: '<video poster="javascript:alert(1)"></video>', output: "<video></video>" },
  // addresses that do not leave the page for the web, mail or a message part
  { name: "fragment of the same page", input: '<a href="#top">up</a>', output: "<a>up</a>" },
  { name: "absolute path", input: '<a href="/account/settings">settings</a>', output: "<a>settings</a>" },
  { name: "relative path", input: '<a href="page.html">page</a>', output: "<a>page</a>" },
  { name: "protocol-relative picture", input: '<img src="//cdn.example.com/a.png">', output: "<img>" },
  { name: "local file", input: '<a href="file:///etc/passwd">f</a>', output: "<a>f</a>" },
  { name: "telephone link", input: '<a href="tel:+4612345">call</a>', output: "<a>call</a>" },
  { name: "data document in a link", input: '<a href="data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;">x</a>', output: "<a>x</a>" },
  // inline pictures: data:image only as an img source
  { name: "inline PNG as an img source", input: `<img src="${png}" alt="dot">`, output: `<img src="${png}" alt="dot">` },
  { name: "inline PNG as a link", input: `<a href="${png}">dot</a>`, output: "<a>dot</a>" },
  { name: "inline PNG as a video poster", input: `<video poster="${png}"></video>`, output: "<video></video>" },
  { name: "inline PNG with a leading space", input: `<img src=" ${png}">`, output: `<img src="${png}">` },
  { name: "message part", input: '<img src="cid:logo@example.com" alt="logo">', output: '<img src="cid:logo@example.com" alt="logo">' },
  // what stays
  { name: "scheme in capitals", input: '<a href="HTTPS://EXAMPLE.COM/">x</a>', output: '<a href="HTTPS://EXAMPLE.COM/">x</a>' },
  { name: "leading space kept", input: '<a href=" https://example.com/">x</a>', output: '<a href=" https://example.com/">x</a>' },
  { name: "mail address", input: '<a href="mailto:ada@example.com?subject=Hi">mail</a>', output: '<a href="mailto:ada@example.com?subject=Hi">mail</a>' },
  { name: "quotation source", input: '<blockquote cite="https://example.com/post">q</blockquote>', output: '<blockquote cite="https://example.com/post">q</blockquote>' },
  { name: "table cell background", input: '<table><tbody><tr><td background="http://example.com/bg.png">x</td></tr></tbody></table>', output: '<table><tbody><tr><td background="http://example.com/bg.png">x</td></tr></tbody></table>' },
  { name: "srcset goes, src stays", input: '<img src="https://example.com/a.png" srcset="https://example.com/a2.png 2x">', output: '<img src="https://example.com/a.png">' },
  // active content
  { name: "script element", input: "<p>hi</p><script>alert(1)</script>", output: "<p>hi</p>" },
  { name: "event handler", input: '<img src="https://example.com/a.png" onerror="alert(1)">', output: '<img src="https://example.com/a.png">' },
  { name: "inline frame", input: '<p>a</p><iframe src="https://example.com/"></iframe>', output: "<p>a</p>" },
  { name: "object and embed", input: '<object data="https://example.com/x.swf"></object><embed src="https://example.com/x.swf"><p>b</p>', output: "<p>b</p>" },
  { name: "form", input: '<form action="https://example.com/login"><button formaction="https://example.com/x">Go</button></form>', output: "<button>Go</button>" },
  { name: "base", input: '<base href="https://evil.example/"><a href="https://example.com/">x</a>', output: '<a href="https://example.com/">x</a>' },
  // styles stay wherever they stand
  { name: "leading style element", input: "<style>p{color:#333}</style><p>x</p>", output: "<style>p{color:#333}</style><p>x</p>" },
  { name: "style element inside the body", input: "<div><style>.a{color:red}</style><p class=\"a\">x</p></div>", output: "<div><style>.a{color:red}</style><p class=\"a\">x</p></div>" },
  { name: "style element in a full document's head", input: "<html><head><style>p{margin:0}</style></head><body><p>x</p></body></html>", output: "<style>p{margin:0}</style><p>x</p>" },
  { name: "inline style", input: '<p style="color:#000;background:url(https://example.com/bg.png)">x</p>', output: '<p style="color:#000;background:url(https://example.com/bg.png)">x</p>' },
  // entities escaped twice
  { name: "escaped no-break space", input: "<p>a&amp;nbsp;b</p>", output: "<p>a&nbsp;b</p>" },
  { name: "escaped decimal reference", input: "<p>a&amp;#8212;b</p>", output: "<p>a\u2014b</p>" },
  { name: "escaped hexadecimal reference", input: "<p>a&amp;#X2014;b</p>", output: "<p>a\u2014b</p>" },
  { name: "escaped ampersand repaired once", input: "<p>Tom &amp;amp;lt; Jerry</p>", output: "<p>Tom &amp;lt; Jerry</p>" },
  { name: "other named entity left escaped", input: "<p>&amp;copy; 2024</p>", output: "<p>&amp;copy; 2024</p>" },
  { name: "escaped entity in capitals", input: "<p>a&AMP;LT;b</p>", output: "<p>a&lt;b</p>" },
  // nothing to show
  { name: "spaces and line breaks only", input: "  \n\t\r\n ", output: "" },
  { name: "empty", input: "", output: "" },
  { name: "missing", input: null, output: "" },
];

export interface RemoteImagesCase {
  name: string;
  html: string;
  remote: boolean;
}

export const remoteImagesCases: RemoteImagesCase[] = [
  { name: "https picture", html: '<img src="https://example.com/a.png">', remote: true },
  { name: "spaced, single-quoted, capitals", html: "<IMG SRC = ' HTTP://example.com/a.png'>", remote: true },
  { name: "style background with a quoted http address", html: "<div style=\"background:url('http://example.com/bg.png')\">x</div>", remote: true },
  { name: "the same, as the sanitiser writes it", html: '<div style="background:url( &quot;http://example.com/bg.png&quot;)">x</div>', remote: true },
  { name: "style element background", html: "<style>body{background:url('https://example.com/bg.png')}</style>", remote: true },
  { name: "protocol-relative picture", html: '<img src="//cdn.example.com/a.png">', remote: false },
  { name: "background attribute", html: '<td background="https://example.com/bg.png">', remote: false },
  { name: "message part", html: '<img src="cid:a@b">', remote: false },
  { name: "inline picture", html: '<img src="data:image/png;base64,AAAA">', remote: false },
  { name: "link", html: '<a href="https://example.com/">x</a>', remote: false },
];
