// Actions that do nothing, for building screen models in benchmarks.
import type { ModelActions } from "../src/model/shell/view-model";

const noop = async () => null;

export function stubActions(): ModelActions {
  return {
    setUi: () => {},
    toast: () => {},
    setSetting: noop,
    patch: noop,
    put: noop,
    remove: noop,
    offerUndo: () => {},
    decide: async () => {},
    request: noop,
    sendToQuenby: noop,
  };
}
