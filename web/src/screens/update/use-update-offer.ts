// The update check, once per page, and what the prompt does with its answer.
import { useCallback, useEffect, useRef, useState } from "react";
import { checkForUpdate, updateFailureText, type UpdateOffer, type UpdatePhase } from "../../model/shell/update";

export interface UpdateOfferState {
  phase: UpdatePhase;
  offer: UpdateOffer | null;
  update: () => void;
  dismiss: () => void;
}

export function useUpdateOffer(toast: (text: string) => void, check: () => Promise<UpdateOffer | null> = checkForUpdate): UpdateOfferState {
  const [phase, setPhase] = useState<UpdatePhase>("unasked");
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const asked = useRef(false);

  useEffect(() => {
    if (asked.current) return;
    asked.current = true;
    void check().then((found) => {
      setOffer(found);
      setPhase((current) => (current === "unasked" ? (found ? "offered" : "none") : current));
    });
  }, [check]);

  const update = useCallback(() => {
    if (!offer) return;
    setPhase("updating");
    offer.install().catch((failure: unknown) => {
      setPhase((current) => (current === "updating" ? "offered" : current));
      toast(updateFailureText(failure));
    });
  }, [offer, toast]);

  const dismiss = useCallback(() => setPhase("dismissed"), []);
  return { phase, offer, update, dismiss };
}
