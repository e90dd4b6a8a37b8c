// The layout in one worker thread, with no helpers: the baseline of the shared-out layout.
import { runForces } from "../../src/model/memory/memory-forces";
import { jobFromWire, jobPositions, type JobWire } from "../../src/model/memory/memory-layout";

self.onmessage = (event: MessageEvent<JobWire>) => {
  const job = jobFromWire(event.data);
  const forces = runForces(job.input, job.ticks);
  const { x, y } = jobPositions(job, forces.x, forces.y);
  self.postMessage({ x, y }, { transfer: [x.buffer, y.buffer] });
};
