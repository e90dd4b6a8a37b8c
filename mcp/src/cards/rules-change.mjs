// A company's keep/skip rules (`propose_rules`): approved, the app replaces that company's rules
// and every Calendar agent runs to carry them out, which the effect says too.
import { possessive, runEffect } from "../effects.mjs";

const RUNS = "Calendar";

export default {
  kind: "rules-change",
  filedBy: "propose_rules",
  carriedOutBy: "app",
  runService: RUNS,

  effect({ company, count, summary }) {
    return [
      `Replaces ${possessive(company)} keep/skip rules with ${count === 1 ? "1 rule" : `${count} rules`}.`,
      summary,
      ...runEffect({ service: RUNS }),
    ];
  },
};
