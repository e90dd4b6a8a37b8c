// Changes to commitments (`propose_commitment_changes`): approved, the app applies each patch.
// Each patch keeps what its line was computed from (`basis`: the commitment's status, kind and
// text), and the app carries out none of them when one has changed since: the card is then
// "outdated" and its `changed` lines say which.
import { commitmentWords, quoted } from "../effects.mjs";
import { commitmentBasis } from "./basis.mjs";

export default {
  kind: "commitments-change",
  filedBy: "propose_commitment_changes",
  carriedOutBy: "app",

  /** The payload's patches, each with its basis, and one line per commitment; `docs` maps ids to the commitments. */
  plan(patches, docs) {
    return {
      // `label` is the commitment as its line names it, for the app's line when it changed since.
      payload: {
        patches: patches.map(({ id, patch }) => ({
          id,
          patch,
          basis: commitmentBasis(docs.get(id) ?? {}),
          label: quoted(docs.get(id)?.text ?? id),
        })),
      },
      effect: patches.map(({ id, patch }) => {
        const doc = docs.get(id) ?? {};
        const parts = commitmentWords(doc, patch);
        return `${quoted(doc.text ?? id)}: ${parts.length ? parts.join(", ") : "stays as it is"}.`;
      }),
    };
  },
};
