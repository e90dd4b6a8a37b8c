// What approving a card does, in the app's own words, under the agent's text.
import { COMMON_UI } from "./strings";

export function ProposalEffect({ lines }: { lines: readonly string[] }) {
  if (lines.length === 0) return null;
  return (
    <ul className="zdx-peffect" aria-label={COMMON_UI.effect}>
      {lines.map((line, i) => (
        <li key={i}>{line}</li>
      ))}
    </ul>
  );
}
