// The header's "Switch folder" menu: the title of the view, opening every
// place of the rail in flat sections.
import { Menu, MenuButton, MenuItem, MenuItems } from "@headlessui/react";
import { memo, useRef } from "react";
import { ChevronDown } from "lucide-react";
import type { SwitchSection } from "./sidebarModel";

export interface FolderSwitchMenuProps {
  title: string;
  sections: readonly SwitchSection[];
}

// Memoised: the menu's closed hooks cost a few milliseconds a render, and the
// screen renders often while its lists arrive.
export const FolderSwitchMenu = memo(function FolderSwitchMenu({ title, sections }: FolderSwitchMenuProps) {
  const shown = sections.filter((s) => s.items.length > 0);
  // The items' part is mounted at the first opening and kept for the closing
  // fade: closed, its hooks would run on every render of the screen.
  const opened = useRef(false);
  return (
    <Menu as="div" className="min-w-0" data-header-menu="">
      {({ open }) => {
        if (open) opened.current = true;
        return (
          <>
            <MenuButton
              className="flex h-8 max-w-full min-w-0 items-center gap-1 rounded-md px-2 text-[15px] font-semibold text-ink hover:bg-hover focus-visible:outline-2 focus-visible:outline-accent"
              title="Switch folder"
            >
              <span className="truncate">{title}</span>
              <ChevronDown size={14} aria-hidden className={`shrink-0 text-muted transition-transform ${open ? "rotate-180" : ""}`} />
            </MenuButton>
            {opened.current && <FolderSwitchItems shown={shown} />}
          </>
        );
      }}
    </Menu>
  );
});

function FolderSwitchItems({ shown }: { shown: readonly SwitchSection[] }) {
  return (
    <MenuItems
      anchor={{ to: "bottom start", gap: 6 }}
      transition
      modal={false}
      data-header-menu=""
      className="z-50 max-h-[70vh] w-60 overflow-y-auto rounded-xl border border-line bg-elevated/85 p-1 shadow-2xl backdrop-blur-xl transition duration-150 ease-out focus:outline-none data-[closed]:-translate-y-1 data-[closed]:opacity-0"
    >
      {shown.map((section, i) => (
        <div key={section.key} role="group" aria-label={section.title}>
          {i > 0 && <div className="mx-1 my-1 h-px bg-line" />}
          {section.title && (
            <div className="px-2 pt-1.5 pb-1 text-micro font-semibold tracking-wider text-muted uppercase">{section.title}</div>
          )}
          {section.items.map((item) => {
            const Icon = item.icon;
            return (
              <MenuItem key={item.key}>
                <button
                  type="button"
                  aria-current={item.active ? "page" : undefined}
                  className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[13px] data-[focus]:bg-hover ${
                    item.active ? "bg-selected text-ink" : "text-ink/90"
                  }`}
                  onClick={item.onSelect}
                >
                  <span className="flex w-4 shrink-0 justify-center text-muted">
                    <Icon size={14} aria-hidden />
                  </span>
                  <span className="min-w-0 flex-1 truncate">{item.label}</span>
                  {item.count !== undefined && item.count !== 0 && (
                    <span className="shrink-0 text-xs text-muted tabular-nums">{item.count}</span>
                  )}
                </button>
              </MenuItem>
            );
          })}
        </div>
      ))}
    </MenuItems>
  );
}
