// Carries on with what the model left to build (a large graph, its search texts), a slice in
// a task after each frame: slices queued back to back ran several between two frames. A slice
// takes what the frame's painting left of its share, so the two do not add up to a long frame.
import { useEffect } from "react";
import type { GraphPending } from "../../model/memory-screen";
import { afterFrame, shareLeft } from "./frames";

// A slice after a frame that painted its whole share still does this much.
const LEAST_SLICE_MS = 2;

export function useGraphBuild(pending: GraphPending | null) {
  useEffect(() => {
    if (!pending) return;
    let stop = () => {};
    const slice = (at: number) => {
      if (pending.step(shareLeft(at, LEAST_SLICE_MS))) pending.done();
      else stop = afterFrame(slice);
    };
    stop = afterFrame(slice);
    return () => stop();
  }, [pending]);
}
