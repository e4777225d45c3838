// The paper plane's flight for the start screen: a glider's loop integrated
// once, then posed along the path by progress.

export type Vec3 = readonly [number, number, number];

interface Sample {
  t: number;
  pos: Vec3;
  dir: Vec3;
  theta: number;
}

const trimSpeed = 300;
const glideRatio = 10;
const g = (Math.PI * Math.SQRT2 * trimSpeed * trimSpeed) / 1200;
const endTheta = 2.5 * Math.PI;

function smoothstep(n: number): number {
  return n * n * (3 - 2 * n);
}

function integrate(dt: number, until: (s: { t: number; theta: number }) => boolean): Sample[] {
  let v = 915;
  let theta = -0.3;
  let t = 0;
  let pos: Vec3 = [0, 0, 0];
  const startPsi = Math.PI / 2;
  const samples: Sample[] = [
    { t, pos, theta, dir: [Math.cos(theta) * Math.cos(startPsi), -Math.sin(theta), Math.cos(theta) * Math.sin(startPsi)] },
  ];
  while (!until({ t, theta })) {
    const r = (v * v) / (trimSpeed * trimSpeed);
    v += (-g * Math.sin(theta) - (g * r) / glideRatio) * dt;
    theta += (g / v) * (r - Math.cos(theta)) * dt;
    t += dt;
    const n = Math.min(1, Math.max(0, (t - 0.5) / 1.5));
    const psi = Math.PI / 2 + (Math.PI / 2) * smoothstep(n);
    const dir: Vec3 = [Math.cos(theta) * Math.cos(psi), -Math.sin(theta), Math.cos(theta) * Math.sin(psi)];
    pos = [pos[0] + dir[0] * v * dt, pos[1] + dir[1] * v * dt, pos[2] + dir[2] * v * dt];
    samples.push({ t, pos, dir, theta });
  }
  return samples;
}

function lerp(a: number, b: number, f: number): number {
  return a + (b - a) * f;
}

function buildPath(): Sample[] {
  const backward = integrate(-0.002, (s) => s.t <= -0.5);
  const forward = integrate(0.002, (s) => s.theta >= endTheta || s.t > 10);
  const path = [...backward.reverse(), ...forward.slice(1)];
  // End exactly at a loop and a quarter, nose up.
  const a = forward[forward.length - 2]!;
  const b = forward[forward.length - 1]!;
  const h = (endTheta - a.theta) / (b.theta - a.theta);
  const end: Sample = {
    t: lerp(a.t, b.t, h),
    pos: [lerp(a.pos[0], b.pos[0], h), lerp(a.pos[1], b.pos[1], h), lerp(a.pos[2], b.pos[2], h)],
    dir: [0, -1, 0],
    theta: endTheta,
  };
  path[path.length - 1] = end;
  // The end point becomes the origin; the whole flight is halved.
  return path.map((s) => ({
    ...s,
    pos: [(s.pos[0] - end.pos[0]) / 2, (s.pos[1] - end.pos[1]) / 2, (s.pos[2] - end.pos[2]) / 2] as Vec3,
  }));
}

let path: Sample[] | undefined;

export function flightPath(): readonly Sample[] {
  return (path ??= buildPath());
}

// Where the plane is, and how it is turned, at flight progress p (0 to 1),
// written into `out` as position, forward, top and right, three numbers each:
// the flight poses the plane this way each frame, without making objects.
export function poseInto(p: number, out: Float64Array): void {
  const samples = flightPath();
  const q = p * (samples.length - 1);
  const i = Math.min(samples.length - 2, Math.floor(q));
  const f = q - i;
  const s0 = samples[i]!;
  const s1 = samples[i + 1]!;
  for (let k = 0; k < 3; k++) out[k] = lerp(s0.pos[k]!, s1.pos[k]!, f);
  let fx = lerp(s0.dir[0], s1.dir[0], f);
  let fy = lerp(s0.dir[1], s1.dir[1], f);
  let fz = lerp(s0.dir[2], s1.dir[2], f);
  const flen = Math.hypot(fx, fy, fz) || 1;
  fx /= flen;
  fy /= flen;
  fz /= flen;
  let tx = 0;
  let ty = 0;
  let tz = 1;
  if (p !== 1) {
    tx = -fz * fx;
    ty = -fz * fy;
    tz = 1 - fz * fz;
    const tlen = Math.hypot(tx, ty, tz) || 1;
    tx /= tlen;
    ty /= tlen;
    tz /= tlen;
  }
  out[3] = fx;
  out[4] = fy;
  out[5] = fz;
  out[6] = tx;
  out[7] = ty;
  out[8] = tz;
  // right = top × forward
  out[9] = ty * fz - tz * fy;
  out[10] = tz * fx - tx * fz;
  out[11] = tx * fy - ty * fx;
}

// The plane model in drawing units: x right, y down, z towards the viewer.
export const planeModel = {
  nose: [512, 92, 0],
  tail: [512, 890, -150],
  leftTip: [195, 813, 35],
  rightTip: [828, 813, 35],
  leftFold: [440, 760, -25],
  rightFold: [585, 760, -25],
} as const satisfies Record<string, Vec3>;

export type PlanePoint = keyof typeof planeModel;

export const flightMs = 5500;
const modelCentre = [511.5, 491] as const;
const scale = 56 / 673;

// Flight progress for a share e (0 to 1) of the flight's time; ends at 1.
export function flightProgress(e: number): number {
  return 1.6 * e - 0.2 * e * e - 0.4 * e * e * e;
}

// The model's points in the order projectPlaneInto writes them.
export const planePointOrder = Object.keys(planeModel) as PlanePoint[];

// Each point's offsets along the plane's right, forward and top axes.
const pointOffsets = planePointOrder.map((name) => {
  const [X, Y, Z] = planeModel[name];
  return [(X - modelCentre[0]) * scale, (Y - modelCentre[1]) * scale, Z * scale] as const;
});
const pose = new Float64Array(12);

// The screen positions of the model's points at share e of the flight,
// around the centre point (cx, cy), written into `out` as x and y for each
// point in planePointOrder.
export function projectPlaneInto(e: number, cx: number, cy: number, out: Float64Array): void {
  poseInto(flightProgress(e), pose);
  const w = 900 / (900 - pose[2]!);
  for (let i = 0; i < pointOffsets.length; i++) {
    const [a, b, c] = pointOffsets[i]!;
    for (let k = 0; k < 2; k++) {
      const place = pose[k]! + pose[9 + k]! * a - pose[3 + k]! * b + pose[6 + k]! * c;
      out[2 * i + k] = (k ? cy : cx) + place * w;
    }
  }
}
