// The cover that asks the user to sign the app's own account in again.
import { useEffect, useRef, useState } from "react";
import { errorSentence } from "../../app/errors";
import type { ZarnApi } from "../../bridge/api-types";
import type { PublishingCheck } from "../../model/core/records";
import { GoogleMark } from "./GoogleMark";
import { SIGN_IN_TEXT } from "./strings";
import { announceAccountChange } from "./use-account-check";

export interface SignInScreenProps {
  api: ZarnApi;
  check: PublishingCheck;
  /** Asks the account check again. */
  recheck(): void;
}

/** Covers the window while the app's own account has lapsed or was removed. */
export function SignInScreen({ api, check, recheck }: SignInScreenProps) {
  const [waiting, setWaiting] = useState(false);
  const [error, setError] = useState("");
  const button = useRef<HTMLButtonElement>(null);
  // The button loses the focus while disabled, so it takes it again once it can be pressed.
  useEffect(() => {
    if (!waiting) button.current?.focus();
  }, [waiting]);
  const signedOut = check.state === "signed-out";
  const email = typeof check.account?.email === "string" ? check.account.email : "";

  const signIn = async () => {
    setWaiting(true);
    setError("");
    try {
      await api.publishSignIn();
      announceAccountChange();
      recheck();
    } catch (failure) {
      setError(errorSentence(failure));
    } finally {
      setWaiting(false);
    }
  };

  return (
    <div className="zdx-cover" role="dialog" aria-modal="true" aria-label={SIGN_IN_TEXT.label}>
      <div className="zdx-cover-card">
        <h1 className="zdx-cover-heading">{signedOut ? SIGN_IN_TEXT.headingAgain : SIGN_IN_TEXT.heading}</h1>
        <p className="zdx-cover-line">
          {signedOut ? (
            <>
              {SIGN_IN_TEXT.lapsed}
              {email && SIGN_IN_TEXT.lapsedFor(email)}
              {SIGN_IN_TEXT.lapsedEnd}
            </>
          ) : (
            SIGN_IN_TEXT.intro
          )}
        </p>
        <button ref={button} type="button" className="zdx-cover-button zdx-google-button" disabled={waiting} onClick={() => void signIn()}>
          <GoogleMark />
          <span>{waiting ? SIGN_IN_TEXT.waiting : SIGN_IN_TEXT.button}</span>
        </button>
        {error && (
          <p className="zdx-cover-error" role="alert">
            {error}
          </p>
        )}
      </div>
    </div>
  );
}
