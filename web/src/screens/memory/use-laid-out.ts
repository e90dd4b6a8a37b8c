// The visible graph's positions: laid out again only when its ids or its edge count change,
// in a worker where the page has one; kept in the model's memo, so a return to the screen
// shows them at once.
import { useEffect, useRef, useState } from "react";
import type { MemoryEdge, MemoryNode } from "../../model/memory/memory-graph";
import type { MemoryLayoutMemo } from "../../model/memory/memory-screen";
import { layoutFor, type Laid } from "./layout-runner";

export function useLaidOut(
  store: MemoryLayoutMemo,
  key: string,
  graph: { nodes: readonly MemoryNode[]; edges: readonly MemoryEdge[] },
): Laid | null {
  const [laid, setLaid] = useState<Laid | null>(() => (store.laid && store.laid.key === key ? store.laid : null));
  const storeNow = useRef(store);
  storeNow.current = store;
  const graphNow = useRef(graph);
  graphNow.current = graph;
  useEffect(() => {
    // Back on a graph laid out before: its positions stand, no new layout.
    const kept = storeNow.current.laid;
    if (kept && kept.key === key) {
      setLaid((shown) => (shown === kept ? shown : kept));
      return;
    }
    let live = true;
    const { nodes, edges } = graphNow.current;
    void layoutFor(storeNow.current, key, nodes, edges).then((done) => {
      if (live) setLaid(done);
    });
    return () => {
      live = false;
    };
  }, [key]);
  return laid;
}
