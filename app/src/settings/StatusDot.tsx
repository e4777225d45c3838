// A small coloured dot and a word: how a connection stands.
export function StatusDot({ tone, text }: { tone: "accent" | "warning"; text: string }) {
  return (
    <span className="inline-flex items-center gap-1.5 text-xs text-muted">
      <span aria-hidden className={`size-2 rounded-full ${tone === "accent" ? "bg-accent" : "bg-warn"}`} />
      {text}
    </span>
  );
}
