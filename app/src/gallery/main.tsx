// The widget gallery's entry (dev builds only; see vite.gallery.config.ts).
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./gallery.css";
import { initScheme, initTheme, setTheme } from "../core/theme";
import { TooltipLayer } from "../core/TooltipLayer";
import { Gallery } from "./Gallery";

// "?theme=light" or "?theme=dark" opens the gallery in that theme (screenshots).
const asked = new URLSearchParams(location.search).get("theme");
if (asked === "light" || asked === "dark") setTheme(asked);
initTheme();
initScheme();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Gallery />
    <TooltipLayer />
  </StrictMode>,
);
