// What the screen-model benchmarks hand every build: the setup step's services, the ui of a
// view, and the view's label in their tables.
import { memoryApi } from "../src/bridge/memory-api";
import { stubActions } from "./stub-actions";

const noop = async () => null;
export const setupEnv = { setup: { actions: { ...stubActions(), stopAgent: noop, signIn: noop, runAgent: async () => undefined, revealData: async () => {} }, api: memoryApi() } };
export const ui = (view: string) => ({ view, calView: "hub", weekOffset: 0, vw: 1440, stepsDone: {}, setupStep: 2 });
export const label = (view: string) => (view === "flow" ? "flow (baseline)" : view === "calendar" ? "calendar, hub lens" : view === "setup" ? "setup, sync rules step" : view);
