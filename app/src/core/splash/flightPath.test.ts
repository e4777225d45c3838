import { expect, test } from "vitest";
import { flightPath, flightProgress, poseAt, projectPlane } from "./flightPath";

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
  const pose = poseAt(1);
  expect(pose.forward).toEqual([0, -1, 0]);
  const points = projectPlane(1, 400, 300);
  const k = 56 / 673;
  expect(points.nose[0]).toBeCloseTo(400 + (512 - 511.5) * k);
  expect(points.nose[1]).toBeCloseTo(300 + (92 - 491) * k);
  expect(points.leftTip[0]).toBeCloseTo(400 + (195 - 511.5) * k);
  expect(points.tail[1]).toBeCloseTo(300 + (890 - 491) * k);
});
