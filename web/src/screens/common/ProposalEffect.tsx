// What approving a card does, in the app's own words, under the agent's text; or, for a card left
// undone, what changed since it was approved.
import { COMMON_UI } from "./strings";

export function ProposalEffect({ lines, label = COMMON_UI.effect }: { lines: readonly string[]; label?: string }) {
  if (lines.length === 0) return null;
  return (
    <ul className="zdx-peffect" aria-label={label}>
      {lines.map((line, i) => (
        <li key={i}>{line}</li>
      ))}
    </ul>
  );
}
