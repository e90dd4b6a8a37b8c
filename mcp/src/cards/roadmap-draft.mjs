// A program's new plan (`propose_roadmap`): approved, the app makes the draft the plan.
import { quoted } from "../effects.mjs";

export default {
  kind: "roadmap-draft",
  filedBy: "propose_roadmap",
  carriedOutBy: "app",

  effect({ roadmap, version, dimensions, tasks, points, room }) {
    const over = points > room ? `, more than the ${room} its sprints hold` : "";
    return [
      `Replaces the plan of ${quoted(roadmap.name ?? roadmap.id)} with version ${version}: ${dimensions} dimensions, ${tasks === 1 ? "1 task" : `${tasks} tasks`}, ${points} points${over}.`,
    ];
  },
};
