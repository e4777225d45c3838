// The still paper plane, seen from the front.
import type { CSSProperties } from "react";
import { planeModel, type PlanePoint } from "./flightPath";

export const markWidth = 56;
export const markHeight = 70;

export const outlinePoints: PlanePoint[] = ["nose", "rightTip", "rightFold", "tail", "leftFold", "leftTip"];
export const foldPoints: PlanePoint[] = ["leftFold", "nose", "rightFold"];
export const creasePoints: PlanePoint[] = ["nose", "tail"];

export function planePoints(names: PlanePoint[], at: (name: PlanePoint) => readonly [number, number] | readonly number[]): string {
  return names.map((name) => `${at(name)[0]},${at(name)[1]}`).join(" ");
}

// The three shapes of the plane through the given points: the outline in the
// canvas colour, the folds and the crease fainter.
export function PlaneShapes({ at }: { at: (name: PlanePoint) => readonly number[] }) {
  const stroke = {
    fill: "none",
    stroke: "currentColor",
    strokeWidth: 1.25,
    strokeLinejoin: "round" as const,
    strokeLinecap: "round" as const,
    vectorEffect: "non-scaling-stroke" as const,
  };
  return (
    <>
      <polygon {...stroke} className="fill-canvas" fill={undefined} points={planePoints(outlinePoints, at)} />
      <polyline {...stroke} opacity={0.6} points={planePoints(foldPoints, at)} />
      <polyline {...stroke} opacity={0.6} points={planePoints(creasePoints, at)} />
    </>
  );
}

export function PaperPlaneMark({ className, style }: { className?: string; style?: CSSProperties }) {
  return (
    <svg
      className={className}
      style={style}
      width={markWidth}
      height={markHeight}
      viewBox="175 72 673 838"
      aria-hidden="true"
      focusable="false"
    >
      <PlaneShapes at={(name) => planeModel[name]} />
    </svg>
  );
}
