#!/usr/bin/env node
// Composer figures in Chromium. Prints; asserts nothing.
//
//   typing: a 50,000-character draft (paragraphs, ten code blocks, a table,
//     pick-a-time links) is pasted into the composer of the real page, served
//     by `vite preview` against the stand-in sidecar; then 500 keys are typed
//     into a paragraph in the middle of it. For each key: from the keydown
//     event's time stamp to the frame painted after the editor's DOM changed
//     ("painted" is the task after the next animation frame that follows the
//     change: requestAnimationFrame, then a message-channel task), in ms and
//     in frames (animation frames that ran after the key, the painting one
//     included: 1 means the next frame). Each key follows the paint of the one
//     before. A key arrives as two input events, the key and then its
//     character, and a frame may start between them; the time from the key
//     to the editor's DOM change is printed too. Target: by the next frame at
//     p95.
//   outgoing HTML: the same draft in the composer's editor on a bench page
//     built from the page's own modules; the time `outgoingHtml` takes over
//     the editor's HTML (code blocks highlighted inline, the table styled),
//     median and max over 20 runs. Target: at most 100 ms.
//   replying to a long conversation: a thread of 200 messages is made
//     through the stand-in's own methods (the newest message quotes all the
//     others, level by level); with it selected, the reply key is pressed and timed to the
//     frame painted after the reply composer's editor took the focus, and the
//     "•••" button to the frame painted with the original in the editor. The
//     sidecar's compose.draft round trip (request sent to answer received in
//     the page) is printed apart; the composer's share is measured from the
//     answer. Over REPLY_RUNS replies after a first one that loads the
//     composer's code. Targets: ≤ 150 ms from the answer to the focused
//     composer, ≤ 300 ms for the original to show.
//
// Usage: node bench/composer/composer.mjs [build dir]
//   (QP_BENCH_REPLY_ONLY=1: only the reply to the long thread)
//   (QP_BENCH_THREAD_MESSAGES=n: a thread of n messages instead of 200)
//   (default: $QP_BUILD_DIR, else build). Both pages are built afresh into
//   temporary directories, with a pick-a-time base address so that the pick
//   links carry their "Preview" tools as they would in a build that has one.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { appDir, requireApp, sidecarCall, startBench } from '../lib/browser.mjs';
import { timeInput } from '../lib/instrument.mjs';
import { ms, percentile, printLoad, sleep, until } from '../lib/common.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const KEYS = 500;
const DRAFT_CHARS = 50_000;
const OUTGOING_RUNS = 20;
const THREAD_MESSAGES = Number(process.env.QP_BENCH_THREAD_MESSAGES) || 200;
// QP_BENCH_REPLY_ONLY=1 measures only the reply to the long thread.
const replyOnly = process.env.QP_BENCH_REPLY_ONLY === '1';
const REPLY_RUNS = 10;
const PICK_BASE = 'https://pick.quillpost.example';
const codeSamples = [
  ['python', 'import os\nfrom pathlib import Path\n\n\ndef largest_files(root: str, count: int = 10) -> list[tuple[int, str]]:\n    """The biggest files under root."""\n    sizes = []\n    for path in Path(root).rglob("*"):\n        if path.is_file():\n            sizes.append((path.stat().st_size, str(path)))\n    return sorted(sizes, reverse=True)[:count]\n\n\nif __name__ == "__main__":\n    for size, name in largest_files(os.getcwd()):\n        print(f"{size:>12}  {name}")\n'],
  ['typescript', 'interface Invoice {\n  id: string;\n  total: number;\n  paid: boolean;\n}\n\nexport function outstanding(invoices: readonly Invoice[]): number {\n  return invoices\n    .filter((invoice) => !invoice.paid)\n    .reduce((sum, invoice) => sum + invoice.total, 0);\n}\n\nconst late = outstanding([{ id: "LS-104", total: 1250, paid: false }]);\nconsole.log(`Outstanding: ${late.toFixed(2)} EUR`);\n'],
  ['sql', 'SELECT c.name, COUNT(o.id) AS orders, SUM(o.total) AS revenue\nFROM customers AS c\nJOIN orders AS o ON o.customer_id = c.id\nWHERE o.created_at >= DATE \'2024-01-01\'\n  AND o.status <> \'cancelled\'\nGROUP BY c.name\nHAVING SUM(o.total) > 1000\nORDER BY revenue DESC\nLIMIT 20;\n'],
  ['rust', 'use std::collections::HashMap;\n\nfn word_counts(text: &str) -> HashMap<&str, usize> {\n    let mut counts = HashMap::new();\n    for word in text.split_whitespace() {\n        *counts.entry(word).or_insert(0) += 1;\n    }\n    counts\n}\n\nfn main() {\n    let counts = word_counts("the quick brown fox jumps over the lazy dog");\n    println!("{:?}", counts.get("the"));\n}\n'],
  ['bash', '#!/usr/bin/env bash\nset -euo pipefail\n\nfor file in ./exports/*.tif; do\n  name="$(basename "$file" .tif)"\n  convert "$file" -resize 2400x2400 -quality 88 "./web/${name}.jpg"\n  echo "converted ${name}"\ndone\n\nrsync -av --delete ./web/ studio:/srv/portfolio/images/\n'],
  ['go', 'package main\n\nimport (\n\t"fmt"\n\t"net/http"\n\t"time"\n)\n\nfunc main() {\n\tclient := &http.Client{Timeout: 5 * time.Second}\n\tresp, err := client.Get("https://example.com/health")\n\tif err != nil {\n\t\tfmt.Println("down:", err)\n\t\treturn\n\t}\n\tdefer resp.Body.Close()\n\tfmt.Println("status", resp.StatusCode)\n}\n'],
  ['css', '.catalogue-grid {\n  display: grid;\n  grid-template-columns: repeat(auto-fill, minmax(220px, 1fr));\n  gap: 24px;\n}\n\n.catalogue-grid figure {\n  margin: 0;\n  border-radius: 8px;\n  overflow: hidden;\n}\n\n@media (max-width: 640px) {\n  .catalogue-grid { gap: 12px; }\n}\n'],
  ['json', '{\n  "name": "spring-catalogue",\n  "pages": 48,\n  "paper": { "cover": "300gsm matt", "inner": "130gsm silk" },\n  "print_run": 2500,\n  "deadline": "2024-03-14",\n  "proofs": ["cover.pdf", "spreads-01-12.pdf", "spreads-13-24.pdf"]\n}\n'],
  ['java', 'import java.util.List;\n\npublic final class Totals {\n    private Totals() {}\n\n    public static long sum(List<Long> values) {\n        long total = 0;\n        for (long value : values) {\n            total += value;\n        }\n        return total;\n    }\n\n    public static void main(String[] args) {\n        System.out.println(sum(List.of(3L, 5L, 8L)));\n    }\n}\n'],
  [null, 'const bookings = await fetch("/api/bookings?week=12").then((r) => r.json());\nfor (const booking of bookings) {\n  if (booking.room === "studio" && !booking.confirmed) {\n    await remind(booking.owner, `Please confirm ${booking.title}`);\n  }\n}\n'],
];

const words = (
  'the plan for the coming weeks keeps the studio busy with print work two catalogues a new identity for the ' +
  'bakery on the corner and the signage for the library extension we should agree on the paper before the printer ' +
  'closes its books for the month and send the proofs round once the colours are settled'
).split(' ');

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const hex32 = (n) => n.toString(16).padStart(8, '0').repeat(4);

// Paragraphs until the text holds DRAFT_CHARS characters, with the code
// blocks spread through it, a table in the middle and pick links here and there.
function draft() {
  const parts = [];
  let chars = 0;
  let paragraph = 0;
  let code = 0;
  let picks = 0;
  let table = false;
  while (chars < DRAFT_CHARS) {
    let text = '';
    for (let w = 0; text.length < 380; w++) text += (w ? ' ' : '') + words[(paragraph * 7 + w) % words.length];
    let html = escapeHtml(text);
    if (paragraph % 12 === 5) {
      const url = `${PICK_BASE}/p/${hex32(paragraph + 1)}`;
      html += ` <a href="${url}">Pick a time</a> or reply.`;
      text += ' Pick a time or reply.';
      picks++;
    }
    parts.push(`<p>${html}</p>`);
    chars += text.length;
    paragraph++;
    if (paragraph % 10 === 0 && code < codeSamples.length) {
      const [language, source] = codeSamples[code++];
      parts.push(`<pre><code${language ? ` class="language-${language}"` : ''}>${escapeHtml(source)}</code></pre>`);
      chars += source.length;
    }
    if (!table && chars > DRAFT_CHARS / 2) {
      table = true;
      const rows = [['Item', 'Pages', 'Paper', 'Due'], ['Catalogue', '48', '130gsm silk', '14 March'], ['Flyer', '2', '170gsm matt', '2 March'], ['Poster', '1', '200gsm gloss', '20 March'], ['Menu', '4', '300gsm uncoated', '1 April']];
      parts.push(
        '<table><tbody>' +
          rows.map((row, i) => `<tr>${row.map((cell) => (i === 0 ? `<th><p>${cell}</p></th>` : `<td><p>${cell}</p></td>`)).join('')}</tr>`).join('') +
          '</tbody></table>',
      );
      chars += rows.flat().join('').length;
    }
  }
  while (code < codeSamples.length) {
    const [language, source] = codeSamples[code++];
    parts.push(`<pre><code${language ? ` class="language-${language}"` : ''}>${escapeHtml(source)}</code></pre>`);
  }
  return { html: parts.join(''), paragraphs: paragraph, codeBlocks: codeSamples.length, picks };
}

// Arms the page's timer (runs in the page): a key to the paint after the
// editor's DOM changed.
function armEditor(selector) {
  window.__qpBench.arm({
    root: selector,
    observe: { subtree: true, childList: true, characterData: true },
    test: (records) => records.length > 0,
    what: 'the key',
  });
}

// Runs in the reply page before its scripts: notes when each compose.draft
// request leaves and its answer arrives, and when the reply composer's editor
// takes the focus or shows the original, each to the frame painted after it.
function instrumentReply() {
  const bench = { sent: new Map(), answers: [], key: null, inFlight: new Map() };
  const painted = () => new Promise((resolve) => window.__qpBench.afterPaint(resolve));
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    const rpc = typeof data === 'string' && data.startsWith('{"type":"rpc"') ? /"id":(\d+)/.exec(data) : null;
    if (rpc) bench.inFlight.set(Number(rpc[1]), /"method":"([^"]+)"/.exec(data)?.[1] ?? '?');
    if (typeof data === 'string' && data.includes('"compose.draft"')) {
      const id = /"id":(\d+)/.exec(data);
      if (id) bench.sent.set(Number(id[1]), performance.now());
    }
    if (!this.__qpReplyBench) {
      this.__qpReplyBench = true;
      this.addEventListener('message', (event) => {
        if (typeof event.data !== 'string') return;
        // An answer's id comes first, an error's after its message (keys in order).
        const head = event.data.startsWith('{"error"') ? event.data : event.data.slice(0, 80);
        const id = /"id":(\d+)/.exec(head);
        if (id) bench.inFlight.delete(Number(id[1]));
        const at = id ? bench.sent.get(Number(id[1])) : undefined;
        if (at === undefined) return;
        bench.sent.delete(Number(id[1]));
        bench.answers.push({ sent: at, answered: performance.now() });
      });
    }
    return send.call(this, data);
  };
  addEventListener('keydown', (event) => {
    if (event.key === 'r' && event.ctrlKey) bench.key = event.timeStamp;
  }, true);
  window.__replyBench = {
    // Resolves once no request of the page has been open for `quietMs`.
    // The methods still waiting for an answer, to name what keeps the page busy.
    waiting() {
      return [...bench.inFlight.values()];
    },
    idle(quietMs = 1000) {
      return new Promise((resolve) => {
        let quietSince = performance.now();
        const check = () => {
          if (bench.inFlight.size > 0) quietSince = performance.now();
          if (performance.now() - quietSince >= quietMs) resolve();
          else setTimeout(check, 50);
        };
        check();
      });
    },
    arm() {
      bench.answers.length = 0;
      bench.key = null;
      return new Promise((resolve) => {
        const onFocus = (event) => {
          const editor = document.querySelector('[role=form][aria-label="Reply"] [aria-label="Message"]');
          if (!editor || event.target !== editor) return;
          removeEventListener('focusin', onFocus, true);
          painted().then((at) => resolve({ key: bench.key, ...bench.answers[0], focused: at }));
        };
        addEventListener('focusin', onFocus, true);
      });
    },
    showOriginal() {
      const form = document.querySelector('[role=form][aria-label="Reply"]');
      const editor = form.querySelector('[aria-label="Message"]');
      const button = form.querySelector('button[title^="Show the original message"]');
      return new Promise((resolve) => {
        const start = performance.now();
        const observer = new MutationObserver(() => {
          if (!editor.querySelector(':scope > blockquote')) return;
          observer.disconnect();
          painted().then((at) => resolve({ ms: at - start, chars: editor.textContent.length }));
        });
        observer.observe(editor, { childList: true, subtree: true });
        button.click();
      });
    },
  };
}

// A conversation of THREAD_MESSAGES messages. Each quotes the one before;
// the newest, the one a reply answers, carries the whole conversation quoted
// level by level, as mail clients quote. (Every message carrying all of it
// would make the thread tens of megabytes, and time the reader, not the reply.)
async function longThread(page) {
  const subject = 'Catalogue printing, the long thread';
  const paragraph = (n) => {
    let text = '';
    for (let w = 0; text.length < 300; w++) text += (w ? ' ' : '') + words[(n * 11 + w) % words.length];
    return text;
  };
  const quote = (text) => text.split('\n').map((line) => (line === '' || line.startsWith('>') ? `>${line}` : `> ${line}`)).join('\n');
  const attribution = (n) => `On message ${n}, ${n % 2 ? 'Tom Berg' : 'Maya'} wrote:`;
  let own = paragraph(0);
  let fullText = own;
  let fullHtml = `<p>${escapeHtml(own)}</p>`;
  const first = await sidecarCall(page, 'dev.addThread', { subject, fromName: 'Tom Berg', fromEmail: 'tom@example.com', text: own, html: fullHtml });
  let messageId = first.messageId;
  for (let n = 1; n < THREAD_MESSAGES; n++) {
    const previous = own;
    own = paragraph(n);
    const head = `${own}\n\n${attribution(n)}\n`;
    const headHtml = `<p>${escapeHtml(own)}</p><p>${escapeHtml(attribution(n))}</p>`;
    fullText = head + quote(fullText);
    fullHtml = `${headHtml}<blockquote>${fullHtml}</blockquote>`;
    const last = n === THREAD_MESSAGES - 1;
    const body = last ? fullText : head + quote(previous);
    const html = last ? fullHtml : `${headHtml}<blockquote><p>${escapeHtml(previous)}</p></blockquote>`;
    const sent = await sidecarCall(page, 'thread.reply', { threadId: first.threadId, messageId, to: 'tom@example.com', subject: `Re: ${subject}`, body, html });
    messageId = sent.messageId;
  }
  return { subject, threadId: first.threadId, lastChars: fullText.length };
}

async function run() {
  const vite = await import(requireApp.resolve('vite'));
  // The page as the source stands now, with a pick-a-time base address.
  const bench = await startBench({ name: 'composer', buildEnv: { VITE_QUILLPOST_PICK_BASE: PICK_BASE } });
  try {
    const benchDist = mkdtempSync(join(tmpdir(), 'qp-composer-bench-'));
    bench.onStop(() => rmSync(benchDist, { recursive: true, force: true }));
    await vite.build({
      configFile: false,
      root: here,
      logLevel: 'warn',
      // The bench page sits outside app/: its one bare import is the editor's own.
      resolve: { alias: [{ find: /^@tiptap\/core$/, replacement: join(appDir, 'node_modules', '@tiptap', 'core', 'dist', 'index.js') }] },
      build: { outDir: benchDist, emptyOutDir: true, chunkSizeWarningLimit: 4096 },
    });
    const benchServer = await vite.preview({ configFile: false, root: here, logLevel: 'warn', build: { outDir: benchDist }, preview: { host: '127.0.0.1', port: 0 } });
    bench.onStop(() => benchServer.close());

    const { browser, url } = bench;
    if (!replyOnly) {
      const page = await bench.newPage({ instrument: { frames: true }, seenVersion: false });
      await page.goto(url);
      await page.getByRole('button', { name: 'Compose' }).first().click({ timeout: 60_000 });
      const editor = page.getByRole('form', { name: 'New message' }).getByRole('textbox', { name: 'Message' });
      await editor.waitFor({ timeout: 60_000 });

      const text = draft();
      await editor.click();
      await editor.evaluate((el, html) => {
        const data = new DataTransfer();
        data.setData('text/html', html);
        data.setData('text/plain', '');
        el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, text.html);
      const chars = await until('the pasted draft', () => editor.evaluate((el) => (el.textContent.length > 45_000 ? el.textContent.length : 0)));
      const shape = await editor.evaluate((el) => ({
        pre: el.querySelectorAll('pre').length,
        table: el.querySelectorAll('table').length,
        previews: el.querySelectorAll('.pick-after').length,
      }));

      // The caret at the end of a paragraph in the middle of the draft.
      await editor.evaluate((el) => {
        const paragraphs = el.querySelectorAll(':scope > p');
        const p = paragraphs[Math.floor(paragraphs.length / 2)];
        p.scrollIntoView({ block: 'center' });
        el.focus();
        const range = document.createRange();
        range.selectNodeContents(p);
        range.collapse(false);
        const selection = getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
      });
      await sleep(300);

      const alphabet = 'abcdefghijklmnopqrstuvwxyz ';
      const results = [];
      for (let i = 0; i < KEYS; i++) {
        const key = alphabet[i % alphabet.length] === ' ' ? 'Space' : alphabet[i % alphabet.length];
        results.push(await timeInput(page, armEditor, '.ProseMirror-quillpost', () => page.keyboard.press(key), 10_000));
      }
      const typed = await editor.evaluate((el) => el.textContent.length);

      const benchPage = await browser.newPage();
      await benchPage.goto(benchServer.resolvedUrls.local[0]);
      await benchPage.waitForFunction(() => typeof window.__outgoingBench === 'function');
      const outgoing = await benchPage.evaluate(([html, base, runs]) => window.__outgoingBench(html, base, runs), [text.html, PICK_BASE, OUTGOING_RUNS]);

      const times = results.map((r) => r.ms);
      const frames = results.map((r) => r.frames);
      const nextFrame = results.filter((r) => r.frames <= 1).length / results.length;
      console.log(
        `draft: ${chars} characters in the editor (${text.paragraphs} paragraphs, ${shape.pre} code blocks, ${shape.table} table, ` +
          `${text.picks} pick links with ${shape.previews} Preview tools)`,
      );
      console.log(
        `key to character painted over ${KEYS} keys in the middle of the draft: p50 ${ms(percentile(times, 50))}, ` +
          `p95 ${ms(percentile(times, 95))}, max ${ms(Math.max(...times))}`,
      );
      console.log(
        `  in frames: p50 ${percentile(frames, 50)}, p95 ${percentile(frames, 95)}, max ${Math.max(...frames)}; ` +
          `painted by the next frame: ${(nextFrame * 100).toFixed(1)} % of keys (target: the next frame at p95)`,
      );
      console.log(`  key to the editor's DOM change: p50 ${ms(percentile(results.map((r) => r.workMs), 50))}, p95 ${ms(percentile(results.map((r) => r.workMs), 95))}`);
      if (typed !== chars + KEYS) console.log(`warning: the editor holds ${typed} characters, expected ${chars + KEYS}`);
      console.log(
        `outgoingHtml of the draft (${outgoing.codeBlocks} code blocks, ${outgoing.htmlChars} characters of HTML): ` +
          `median ${ms(percentile(outgoing.runsMs, 50))}, max ${ms(Math.max(...outgoing.runsMs))} over ${outgoing.runsMs.length} runs ` +
          `(first ${ms(outgoing.runsMs[0])}; target ≤ 100 ms)`,
      );
    }

    const replyPage = await bench.newPage({ init: [instrumentReply], seenVersion: false });
    await replyPage.goto(url);
    await replyPage.getByRole('listbox', { name: 'Arrivals' }).getByRole('option').first().waitFor({ timeout: 60_000 });
    const thread = await longThread(replyPage);
    console.error(`made the thread (${thread.lastChars} characters)`);
    await replyPage.reload();
    // The whole inbox: Arrivals lets a thread go once it has been read.
    await replyPage.getByRole('navigation', { name: 'Folders' }).getByRole('button', { name: 'Inbox', exact: true }).first().click({ timeout: 60_000 });
    const row = replyPage.getByRole('listbox', { name: 'Inbox' }).getByRole('option').filter({ hasText: thread.subject }).first();
    await row.click({ timeout: 60_000 });
    await replyPage.getByRole('article', { name: /^Message from / }).first().waitFor({ timeout: 60_000 });
    console.error('thread open in the reader');
    await replyPage.bringToFront();
    const replies = [];
    for (let i = 0; i <= REPLY_RUNS; i++) {
      // The reader has read its thread: what is timed is the reply alone.
      await withTimeout(replyPage.evaluate(() => window.__replyBench.idle()), 'the page to be idle', 120_000).catch(async (err) => {
        // A page whose main thread is stuck answers no evaluation either: say so rather than hang.
        const waiting = await withTimeout(replyPage.evaluate(() => window.__replyBench.waiting()), 'the page to answer', 10_000).then(
          (methods) => `still waiting: ${methods.join(', ') || 'nothing'}`,
          () => 'the page itself does not answer (its main thread is busy)',
        );
        throw new Error(`${err.message}; ${waiting}`);
      });
      // The key goes to the page, not into an email's frame (where the browser would reload).
      await replyPage.evaluate(() => document.activeElement?.blur());
      const armed = replyPage.evaluate(() => window.__replyBench.arm());
      await replyPage.keyboard.press('Control+r');
      const opened = await withTimeout(armed, 'the reply composer to take the focus');
      const original = await withTimeout(replyPage.evaluate(() => window.__replyBench.showOriginal()), 'the original in the editor');
      console.error(`reply ${i}: original shown`);
      replies.push({ draftMs: opened.answered - opened.sent, afterAnswerMs: opened.focused - opened.answered, keyMs: opened.focused - opened.key, originalMs: original.ms, chars: original.chars });
      // Discarded (its shortcut), so that no draft is kept and the next reply opens afresh.
      await replyPage.keyboard.press('Control+Shift+D');
      await replyPage.getByRole('form', { name: 'Reply' }).waitFor({ state: 'detached' });
    }

    const [firstReply, ...later] = replies;
    const stat = (key) => `p50 ${ms(percentile(later.map((r) => r[key]), 50))}, max ${ms(Math.max(...later.map((r) => r[key])))}`;
    console.log(
      `reply to a ${THREAD_MESSAGES}-message thread (the original quoted: ${thread.lastChars} characters of text; ` +
        `${later[0]?.chars ?? 0} characters in the editor with it shown), over ${later.length} replies:`,
    );
    console.log(`  compose.draft round trip: ${stat('draftMs')}`);
    console.log(`  answer to the focused composer painted: ${stat('afterAnswerMs')} (target ≤ 150 ms)`);
    console.log(`  reply key to the focused composer painted: ${stat('keyMs')}`);
    console.log(`  "•••" to the original painted in the editor: ${stat('originalMs')} (target ≤ 300 ms)`);
    console.log(
      `  first reply (loads the composer's code): answer to focused ${ms(firstReply.afterAnswerMs)}, "•••" ${ms(firstReply.originalMs)}`,
    );
    printLoad();
  } finally {
    await bench.stop();
  }
}

function withTimeout(promise, what, timeoutMs = 60_000) {
  return Promise.race([promise, sleep(timeoutMs).then(() => Promise.reject(new Error(`timed out waiting for ${what}`)))]);
}

await run();
