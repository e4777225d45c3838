export { PaperPlaneSplash, type SplashPhase } from "./PaperPlaneSplash";
export { PaperPlaneMark } from "./PaperPlaneMark";
