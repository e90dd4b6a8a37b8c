// Risks added to a program (`propose_risks`): approved, the app adds each titled one.
import { str } from "../calendar/workspace.mjs";
import { quoted } from "../effects.mjs";

export default {
  kind: "risks-add",
  filedBy: "propose_risks",
  carriedOutBy: "app",

  effect({ roadmap, risks }) {
    const titles = risks.map((r) => str(r.title).trim()).filter(Boolean);
    const what = titles.length === 1 ? "1 risk" : `${titles.length} risks`;
    return [`Adds ${what} to ${quoted(roadmap.name ?? roadmap.id)}${titles.length ? `: ${titles.map((t) => quoted(t)).join(", ")}` : ""}.`];
  },
};
