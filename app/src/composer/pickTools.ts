// The small hover tools of pick-a-time objects in the editor ("Preview",
// "Convert to link"): buttons that never move the selection or the focus.

export function pickToolButton(doc: Document, label: string, action: () => void): HTMLButtonElement {
  const button = doc.createElement("button");
  button.type = "button";
  button.tabIndex = -1;
  button.className = "pick-tool";
  button.contentEditable = "false";
  button.textContent = label;
  button.addEventListener("mousedown", (event) => event.preventDefault());
  button.addEventListener("click", (event) => {
    event.preventDefault();
    event.stopPropagation();
    action();
  });
  return button;
}
