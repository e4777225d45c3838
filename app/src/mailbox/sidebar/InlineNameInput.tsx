// The input that stands in for an entry while it is renamed or created:
// Enter or leaving it submits once, Escape cancels.
import { useRef, useState } from "react";

export interface InlineNameInputProps {
  label: string;
  initial?: string;
  placeholder?: string;
  // Left inset in px.
  indent?: number;
  // Settles when the request is done; the host then closes the input.
  onSubmit: (text: string) => Promise<void> | void;
  onCancel: () => void;
}

export function InlineNameInput({ label, initial = "", placeholder, indent = 8, onSubmit, onCancel }: InlineNameInputProps) {
  const [text, setText] = useState(initial);
  // A second submit (the blur after Enter) or a blur after Escape does nothing.
  const done = useRef(false);
  const submit = () => {
    if (done.current) return;
    done.current = true;
    void onSubmit(text);
  };
  return (
    <div className="py-0.5 pr-1" style={{ paddingLeft: indent }}>
      <input
        className="field h-7 w-full px-2 text-[13px]"
        aria-label={label}
        value={text}
        placeholder={placeholder}
        autoFocus
        onFocus={(event) => event.currentTarget.select()}
        onChange={(event) => setText(event.target.value)}
        onBlur={submit}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            submit();
          } else if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            done.current = true;
            onCancel();
          }
        }}
      />
    </div>
  );
}
