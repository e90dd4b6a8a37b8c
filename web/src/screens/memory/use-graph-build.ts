// Carries on with what the model left to build (a large graph, its search texts), a slice in
// a task after each frame: slices queued back to back ran several between two frames. A slice
// takes what the frame's painting left of its share, so the two do not add up to a long frame.
import { useEffect } from "react";
import type { GraphPending } from "../../model/memory/memory-screen";
import { afterFrames } from "./frames";

export function useGraphBuild(pending: GraphPending | null) {
  useEffect(
    () =>
      pending
        ? afterFrames(
            (ms) => pending.step(ms),
            () => pending.done(),
          )
        : undefined,
    [pending],
  );
}
