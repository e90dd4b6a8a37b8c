// Turns for the file reads of a dialog: only the newest read may land, and an edit of the
// text outdates every read still under way, so a slow read never overwrites what came after.
import { useRef } from "react";

export interface ReadTurns {
  /** Starts a read; the answer tells, when the read ends, whether it may still land. */
  begin(): () => boolean;
  /** Outdates every read under way (the user edited, or chose again). */
  outdate(): void;
}

export function useReadTurns(): ReadTurns {
  const turn = useRef(0);
  const turns = useRef<ReadTurns | null>(null);
  turns.current ??= {
    begin() {
      const mine = (turn.current += 1);
      return () => mine === turn.current;
    },
    outdate() {
      turn.current += 1;
    },
  };
  return turns.current;
}
