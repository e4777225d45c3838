import { expect, test } from "vitest";
import { flightPath, flightProgress, planePointOrder, poseInto, projectPlaneInto } from "./flightPath";

test("the flight ends nose up at the origin, after a loop and a quarter", () => {
  const path = flightPath();
  const end = path[path.length - 1]!;
  expect(end.pos).toEqual([0, 0, 0]);
  expect(end.theta).toBeCloseTo(2.5 * Math.PI);
  expect(path[0]!.t).toBeLessThanOrEqual(-0.5);
  expect(end.t).toBeLessThan(10);
  expect(flightProgress(1)).toBeCloseTo(1);
});

test("at the end of the flight the plane matches the still mark on the centre point", () => {
  const pose = new Float64Array(12);
  poseInto(1, pose);
  expect([...pose.slice(3, 6)]).toEqual([0, -1, 0]); // nose up
  const xy = new Float64Array(2 * planePointOrder.length);
  projectPlaneInto(1, 400, 300, xy);
  const at = (name: (typeof planePointOrder)[number]) => {
    const i = planePointOrder.indexOf(name);
    return [xy[2 * i]!, xy[2 * i + 1]!];
  };
  const k = 56 / 673;
  expect(at("nose")[0]).toBeCloseTo(400 + (512 - 511.5) * k);
  expect(at("nose")[1]).toBeCloseTo(300 + (92 - 491) * k);
  expect(at("leftTip")[0]).toBeCloseTo(400 + (195 - 511.5) * k);
  expect(at("tail")[1]).toBeCloseTo(300 + (890 - 491) * k);
});
