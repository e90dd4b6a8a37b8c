// The offer of a newer release in the lower right corner.
import { UPDATE_TEXT } from "./strings";
import type { UpdateOfferState } from "./use-update-offer";

export function UpdatePrompt({ state }: { state: UpdateOfferState }) {
  const { phase, offer } = state;
  if (!offer || (phase !== "offered" && phase !== "updating")) return null;
  const updating = phase === "updating";
  return (
    <div className="zdx-update" role="status" data-testid="update-prompt">
      <span className="zdx-update-text">
        <strong>{UPDATE_TEXT.ready(offer.version)}</strong>
        {UPDATE_TEXT.restarts}
      </span>
      <button type="button" className="zdx-update-button" disabled={updating} onClick={state.update}>
        {updating ? UPDATE_TEXT.updating : UPDATE_TEXT.update}
      </button>
      <button
        type="button"
        className="zdx-update-dismiss"
        aria-label={UPDATE_TEXT.notNow}
        title={UPDATE_TEXT.notNow}
        onClick={state.dismiss}
      >
        {UPDATE_TEXT.dismiss}
      </button>
    </div>
  );
}
