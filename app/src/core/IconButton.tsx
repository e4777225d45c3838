import { forwardRef, type MouseEvent, type ReactNode } from "react";
import type { LucideIcon } from "lucide-react";

export type IconButtonSize = "sm" | "md";

export interface IconButtonProps {
  // The button's name and its tooltip (the tooltip layer shows it; a trailing
  // "(keys)" becomes the key hint).
  label: string;
  onClick: (event: MouseEvent<HTMLButtonElement>) => void;
  // A Lucide icon, or any drawing of its own.
  icon?: LucideIcon;
  children?: ReactNode;
  // "sm" (the default) is 28 px: window and panel headers, a row's buttons;
  // "md" 32 px: toolbars.
  size?: IconButtonSize;
  // It sits on the hover colour (a hovered row), so its own hover is the raised colour.
  onTint?: boolean;
  // The icon drawn filled (a set star or pin).
  filled?: boolean;
  pressed?: boolean;
  disabled?: boolean;
  // Keeps the click from reaching a clickable row or card around the button.
  stopPropagation?: boolean;
  // A press leaves the focus where it is (formatting buttons beside an editor).
  keepFocus?: boolean;
  // Out of the tab order.
  untabbable?: boolean;
  className?: string;
  // Its accessible name differs from its tooltip (rarely needed).
  ariaLabel?: string;
}

const sizeClass: Record<IconButtonSize, string> = { sm: "size-7", md: "size-8" };

// The one square icon button: tooltip from the tooltip layer, the shared focus
// ring, muted until hovered.
export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  {
    label,
    onClick,
    icon: Icon,
    children,
    size = "sm",
    onTint,
    filled,
    pressed,
    disabled,
    stopPropagation,
    keepFocus,
    untabbable,
    className,
    ariaLabel,
  },
  ref,
) {
  return (
    <button
      ref={ref}
      type="button"
      title={label}
      aria-label={ariaLabel ?? label}
      aria-pressed={pressed}
      disabled={disabled}
      tabIndex={untabbable ? -1 : undefined}
      onMouseDown={keepFocus ? (event) => event.preventDefault() : undefined}
      onClick={(event) => {
        if (stopPropagation) event.stopPropagation();
        onClick(event);
      }}
      className={`flex ${sizeClass[size]} shrink-0 items-center justify-center rounded-md text-muted ${onTint ? "hover:bg-elevated" : "hover:bg-hover"} hover:text-ink aria-pressed:bg-hover aria-pressed:text-ink focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-accent disabled:pointer-events-none disabled:opacity-40 ${className ?? ""}`}
    >
      {Icon ? <Icon size={16} aria-hidden fill={filled ? "currentColor" : "none"} /> : children}
    </button>
  );
});
