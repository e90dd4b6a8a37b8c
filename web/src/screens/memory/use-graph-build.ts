// Carries on with what the model left to build (a large graph, its search texts), a slice in
// a task after each frame: slices queued back to back ran several between two frames.
import { useEffect } from "react";
import type { GraphPending } from "../../model/memory-screen";
import { afterFrame } from "./frames";

export function useGraphBuild(pending: GraphPending | null) {
  useEffect(() => {
    if (!pending) return;
    let stop = () => {};
    const slice = () => {
      if (pending.step()) pending.done();
      else stop = afterFrame(slice);
    };
    stop = afterFrame(slice);
    return () => stop();
  }, [pending]);
}
