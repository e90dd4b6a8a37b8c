// The layout in one worker thread, with no helpers: the baseline of the shared-out layout.
import { runForces } from "../../src/model/memory-forces";
import { jobFromWire, type JobWire } from "../../src/model/memory-layout";

self.onmessage = (event: MessageEvent<JobWire>) => {
  const { input, ticks } = jobFromWire(event.data);
  const { x, y } = runForces(input, ticks);
  self.postMessage({ x, y }, { transfer: [x.buffer, y.buffer] });
};
