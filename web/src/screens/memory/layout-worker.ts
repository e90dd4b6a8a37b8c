// Lays the memory graph out away from the page, so drawing and typing never wait on it.
import { runForces, type ForceInput } from "../../model/memory-forces";

self.onmessage = (event: MessageEvent<{ input: ForceInput; ticks: number }>) => {
  const { x, y } = runForces(event.data.input, event.data.ticks);
  self.postMessage({ x, y }, { transfer: [x.buffer, y.buffer] });
};
