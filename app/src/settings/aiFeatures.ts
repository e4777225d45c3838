// The AI feature switches before the sidecar has said which are on, and after
// it failed to say: all off.

export interface AiSwitches {
  sort: boolean;
  ask: boolean;
  rules: boolean;
  translate: boolean;
}

export const aiFeaturesOff: Readonly<AiSwitches> = Object.freeze({ sort: false, ask: false, rules: false, translate: false });
