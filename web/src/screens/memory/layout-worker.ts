// Lays the memory graph out away from the page, so drawing and typing never wait on it. The
// page sends the graph with its ids as text; resolving them to indices happens here too.
import { runForces } from "../../model/memory-forces";
import { jobFromWire, type JobWire } from "../../model/memory-layout";

self.onmessage = (event: MessageEvent<JobWire>) => {
  const { input, ticks } = jobFromWire(event.data);
  const { x, y } = runForces(input, ticks);
  self.postMessage({ x, y }, { transfer: [x.buffer, y.buffer] });
};
