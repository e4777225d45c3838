// Static content for the gallery: formatted text with highlighted code, and a
// time-buttons block as the composer shows one.
import type { CSSProperties } from "react";

export function ProseSample() {
  return (
    <div className="quillpost-prose text-[14px] leading-relaxed text-ink">
      <h1>Quarterly planning</h1>
      <p>
        Hi team — here is the short version. The full notes are in the{" "}
        <a href="#planning">planning doc</a>, and the build uses <code>npm run build</code>.
      </p>
      <h2>What changes</h2>
      <ul>
        <li>Weekly sync moves to Tuesdays</li>
        <li>
          Release train every <strong>two</strong> weeks
        </li>
      </ul>
      <ol>
        <li>Freeze on Monday</li>
        <li>Ship on Wednesday</li>
      </ol>
      <ul data-type="taskList">
        <li>
          <label>
            <input type="checkbox" defaultChecked aria-label="done" />
          </label>
          <div>Draft the agenda</div>
        </li>
        <li>
          <label>
            <input type="checkbox" aria-label="done" />
          </label>
          <div>Book the room</div>
        </li>
      </ul>
      <blockquote>Make it work, make it right, make it fast.</blockquote>
      <pre>
        <code className="hljs language-ts">
          <span className="hljs-comment">{"// deliver the digest once a day"}</span>
          {"\n"}
          <span className="hljs-keyword">export</span> <span className="hljs-keyword">async</span>{" "}
          <span className="hljs-keyword">function</span> <span className="hljs-title">sendDigest</span>(to:{" "}
          <span className="hljs-built_in">string</span>, days = <span className="hljs-number">7</span>) {"{"}
          {"\n  "}
          <span className="hljs-keyword">const</span> <span className="hljs-variable">subject</span> ={" "}
          <span className="hljs-string">{'"Your week in mail"'}</span>;{"\n  "}
          <span className="hljs-keyword">return</span> <span className="hljs-title">send</span>({"{"} to, subject,
          urgent: <span className="hljs-literal">false</span> {"}"});{"\n"}
          {"}"}
          {"\n"}
          <span className="hljs-keyword">const</span> <span className="hljs-variable">archive</span> ={" "}
          <span className="hljs-string">{'"https://archive.example.com/mail/2024/quarterly-planning/notes-and-attachments"'}</span>;
          {"\n"}
          <span className="hljs-deletion">- retries: 1</span>
          {"\n"}
          <span className="hljs-addition">+ retries: 3</span>
        </code>
      </pre>
      <table>
        <thead>
          <tr>
            <th>Owner</th>
            <th>Item</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>Ann</td>
            <td>
              <p>Agenda</p>
            </td>
          </tr>
          <tr>
            <td>Ravi</td>
            <td>Room booking and catering for twelve</td>
          </tr>
        </tbody>
      </table>
    </div>
  );
}

// The e-mail markup of a time-buttons block, with the inline colours the
// editor's sheet must override.
const ink = "#262626";
const muted = "#6b6763";
const linkColour = "#1f74c9";
const days = [
  { label: "Tuesday, 14 May", times: ["9:00", "9:30", "11:00", "14:00"] },
  { label: "Wednesday, 15 May", times: ["10:00", "15:30"] },
];
const linkProps = { target: "_blank", rel: "noopener noreferrer" } as const;
const tableProps = { role: "presentation", cellSpacing: 0, cellPadding: 0 } as const;
// An old attribute that mail programs without CSS read; React has no type for it.
const legacyBackground = { bgcolor: "#ececec" } as Record<string, string>;
const spacer: CSSProperties = { padding: 0, border: 0, width: 8 };

function rowsOf<T>(items: T[], size: number): T[][] {
  const rows: T[][] = [];
  for (let i = 0; i < items.length; i += size) rows.push(items.slice(i, i + size));
  return rows;
}

export function TimeButtonsSample({ selected = false }: { selected?: boolean }) {
  return (
    <div className="quillpost-prose ProseMirror-quillpost">
      <div className={`time-buttons ${selected ? "ProseMirror-selectednode" : ""}`} data-time-buttons="" style={{ margin: "12px 0" }}>
        <div className="pick-tools">
          <button type="button" tabIndex={-1} className="pick-tool">
            Preview
          </button>
          <button type="button" tabIndex={-1} className="pick-tool">
            Convert to link
          </button>
        </div>
        <table {...tableProps} style={{ borderCollapse: "separate", width: "100%", maxWidth: 340 }}>
          <tbody>
            <tr>
              <td style={{ border: "1px solid #a19c96", borderRadius: 12, padding: "20px 20px 12px" }}>
                <p data-title="" style={{ margin: 0, fontSize: "1.2em", lineHeight: 1.3, fontWeight: 600, color: ink }}>
                  Intro call
                </p>
                <p data-length="" style={{ margin: "4px 0 0", color: muted }}>
                  30 minutes
                </p>
                <p data-where="" style={{ margin: 0, color: muted }}>
                  <span data-zone="">Berlin</span> time.{" "}
                  <a data-url="" href="#see" style={{ color: linkColour }} {...linkProps}>
                    See in yours
                  </a>
                </p>
                {days.map((day) => (
                  <div key={day.label}>
                    <p data-day="" style={{ margin: "18px 0 6px", fontWeight: 600 }}>
                      <a href="#day" style={{ color: ink, textDecoration: "none" }} {...linkProps}>
                        {day.label}
                      </a>
                    </p>
                    <table {...tableProps} style={{ borderCollapse: "separate", margin: 0 }}>
                      <tbody>
                        {rowsOf(day.times, 3).flatMap((row, r) => [
                          <tr key={`r${r}`}>
                            {row.flatMap((time, i) => [
                              i > 0 ? <td key={`s${i}`} width="8" style={spacer} /> : null,
                              <td
                                key={time}
                                width="88"
                                align="center"
                                {...legacyBackground}
                                style={{
                                  backgroundColor: "rgba(128,128,128,0.16)",
                                  border: 0,
                                  borderRadius: 6,
                                  textAlign: "center",
                                  padding: 0,
                                }}
                              >
                                <a
                                  data-time=""
                                  href="#time"
                                  style={{
                                    color: ink,
                                    textDecoration: "none",
                                    display: "block",
                                    padding: "7px 0",
                                    lineHeight: "20px",
                                    whiteSpace: "nowrap",
                                  }}
                                  {...linkProps}
                                >
                                  {time}
                                </a>
                              </td>,
                            ])}
                          </tr>,
                          <tr key={`g${r}`}>
                            <td height="8" style={{ padding: 0, border: 0, height: 8, lineHeight: "8px", fontSize: 1 }} />
                          </tr>,
                        ])}
                      </tbody>
                    </table>
                  </div>
                ))}
              </td>
            </tr>
          </tbody>
        </table>
      </div>
      <p>
        Or{" "}
        <a href="#pick" className="text-accent underline">
          Pick a time
        </a>
        <span className="pick-after">
          <button type="button" tabIndex={-1} className="pick-tool">
            Preview
          </button>
        </span>{" "}
        that suits you.
      </p>
    </div>
  );
}
