// The publishing account's chip in the sidebar and its menu; the words come from the account model.
import { useEffect, useRef, useState } from "react";
import { errorSentence } from "../../app/errors";
import { useAppServices } from "../../app/services-context";
import { chipModel } from "../../model/setup/account";
import { ageLabel } from "../../model/core/age";
import { systemZone } from "../../model/core/defaults";
import { resolveZone } from "../../model/core/frame";
import { useLayer } from "../common/layers";
import { CHIP_TEXT } from "./strings";
import { announceAccountChange, useAccountCheck } from "./use-account-check";
import { onArrowKeys } from "../common/arrow-keys";

const NO_SETTINGS = {};

/** The account at the foot of the sidebar: who is signed in, with sign-in and sign-out. */
export function AccountChip() {
  const { api, toast, now, settings } = useAppServices();
  // Failures keep the last answer.
  const { check, refresh } = useAccountCheck(api, settings ?? NO_SETTINGS, null);
  const [signingIn, setSigningIn] = useState(false);
  const [open, setOpen] = useState(false);
  useLayer(() => setOpen(false), open);
  const [brokenPhoto, setBrokenPhoto] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const profileName = typeof settings?.profile?.name === "string" ? settings.profile.name : "";
  const chip = chipModel(check, profileName, signingIn, now(), CHIP_TEXT);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", onPointer);
    return () => {
      window.removeEventListener("pointerdown", onPointer);
    };
  }, [open]);

  const signIn = async () => {
    setSigningIn(true);
    try {
      await api.publishSignIn();
      toast(CHIP_TEXT.toastSignedIn);
    } catch (failure) {
      toast(errorSentence(failure));
    } finally {
      setSigningIn(false);
    }
    await refresh();
    announceAccountChange();
  };

  const signOut = async () => {
    setOpen(false);
    try {
      await api.publishSignOut();
    } catch (failure) {
      toast(errorSentence(failure));
      return;
    }
    await refresh();
    announceAccountChange();
    toast(CHIP_TEXT.toastSignedOut);
  };

  const zone = resolveZone(settings?.profile?.timeZone, systemZone());
  return (
    <div className="zdx-account" ref={box}>
      <button
        type="button"
        className="zdx-user zdx-account-chip"
        title={chip.label}
        aria-haspopup={chip.signedIn ? "menu" : undefined}
        aria-expanded={chip.signedIn ? open : undefined}
        disabled={signingIn}
        onClick={() => (chip.signedIn ? setOpen((o) => !o) : void signIn())}
      >
        {chip.photo && chip.photo !== brokenPhoto ? (
          <img className="zdx-user-photo" src={chip.photo} alt="" onError={() => setBrokenPhoto(chip.photo)} />
        ) : (
          <span className="zdx-user-initial" aria-hidden="true">
            {chip.initial}
          </span>
        )}
        <span className="zdx-account-text">
          <span className="zdx-user-name">{chip.name}</span>
          <span className={`zdx-account-sub${chip.warn ? " is-warn" : ""}`}>{chip.sub}</span>
        </span>
      </button>
      {open && chip.signedIn && (
        <div className="zdx-account-menu" role="menu" aria-label={CHIP_TEXT.menu} onKeyDown={onArrowKeys}>
          <div className="zdx-account-when">{CHIP_TEXT.signedIn(ageLabel(check?.account?.signedInAt, now(), zone))}</div>
          <button type="button" role="menuitem" className="zdx-account-item" onClick={() => void signOut()}>
            {CHIP_TEXT.signOut}
          </button>
        </div>
      )}
    </div>
  );
}
