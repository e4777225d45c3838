// The outline over an event block that is not answered yet (dashed) or
// answered "maybe" (solid).
import { calendarColour } from "./calendarColours";

export function ResponseOutline({ calendar, response }: { calendar: string; response?: string | null }) {
  if (response !== "needs-action" && response !== "tentative") return null;
  const colour = `color-mix(in oklab, ${calendarColour(calendar)} 65%, transparent)`;
  return (
    <span
      aria-hidden
      data-response-outline={response}
      className="pointer-events-none absolute inset-0"
      style={{
        borderStyle: response === "needs-action" ? "dashed" : "solid",
        borderColor: colour,
        borderWidth: "1px 1px 1px 0",
        borderTopRightRadius: 4,
        borderBottomRightRadius: 4,
      }}
    />
  );
}
