// An empty Arrivals: a leaf and one calm saying, chosen once while shown.
import { useState } from "react";
import { Leaf } from "lucide-react";
import { calmSayings } from "./calmSayings";

export function CalmEmptyState() {
  const [saying] = useState(() => calmSayings[Math.floor(Math.random() * calmSayings.length)]!);
  return (
    <div className="anim-fade-in flex flex-col items-center gap-3 px-6 pt-16 text-center">
      <Leaf size={40} strokeWidth={1} className="text-accent" aria-hidden />
      <p className="max-w-[28rem] font-serif text-muted italic">{saying}</p>
    </div>
  );
}
