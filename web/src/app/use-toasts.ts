// The toast line and the Undo offer: each shows for a while and then clears itself.
import { useCallback, useEffect, useRef, useState } from "react";
import { STRINGS } from "../strings";
import type { UiPatch } from "./actions";
import { errorSentence } from "./errors";

export const TOAST_MS = 3200;
export const UNDO_MS = 8000;

export interface UndoOffer {
  label: string;
  reversal: () => unknown;
}

export interface Toasts {
  toast(text: string): void;
  undo: UndoOffer | null;
  offerUndo(label: string, reversal: () => unknown): void;
  runUndo(): Promise<void>;
}

export function useToasts(setUi: (patch: UiPatch) => void): Toasts {
  const [undo, setUndo] = useState<UndoOffer | null>(null);
  const undoRef = useRef<UndoOffer | null>(null);
  const toastTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const undoTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const toast = useCallback(
    (text: string) => {
      clearTimeout(toastTimer.current);
      setUi({ toast: text });
      toastTimer.current = setTimeout(() => setUi({ toast: "" }), TOAST_MS);
    },
    [setUi],
  );

  const offerUndo = useCallback((label: string, reversal: () => unknown) => {
    clearTimeout(undoTimer.current);
    const offer = { label, reversal };
    undoRef.current = offer;
    setUndo(offer);
    undoTimer.current = setTimeout(() => {
      undoRef.current = null;
      setUndo(null);
    }, UNDO_MS);
  }, []);

  const runUndo = useCallback(async () => {
    const offer = undoRef.current;
    if (!offer) return;
    clearTimeout(undoTimer.current);
    undoRef.current = null;
    setUndo(null);
    try {
      await offer.reversal();
      toast(STRINGS.undone);
    } catch (failure) {
      toast(errorSentence(failure));
    }
  }, [toast]);

  useEffect(
    () => () => {
      clearTimeout(toastTimer.current);
      clearTimeout(undoTimer.current);
    },
    [],
  );

  return { toast, undo, offerUndo, runUndo };
}
