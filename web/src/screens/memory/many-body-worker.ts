// A helper of the layout worker: works out its share of each tick's many-body force. The first
// message gives the graph's charges; each one after it is a share to work out.
import { manyBodyShares, shareTransfer, type ShareDone, type ShareJob } from "../../model/memory/memory-forces";

let share: ((job: ShareJob) => ShareDone) | undefined;

self.onmessage = (event: MessageEvent<{ charge: Float64Array } | ShareJob>) => {
  const data = event.data;
  if ("charge" in data) {
    share = manyBodyShares(data.charge);
    return;
  }
  const done = share!(data);
  self.postMessage(done, { transfer: [...shareTransfer(done), done.left.buffer] });
};
