// Stores the service agents a workspace lacks, one pass at a time.
import { useCallback, useRef, type RefObject } from "react";
import type { AgentBase } from "../agents/bases";
import type { ZarnApi } from "../bridge/api-types";
import type { WorkspaceState } from "../model/core/records";
import { errorSentence } from "./errors";
import { ensureServiceAgents } from "./service-agents";

export function useServiceAgents(
  api: ZarnApi,
  now: () => number,
  bases: RefObject<readonly AgentBase[]>,
  toast: (text: string) => void,
): (state: WorkspaceState) => Promise<void> {
  const servicePass = useRef(false);
  const servicesComplete = useRef<readonly unknown[] | null>(null);
  return useCallback(
    async (state: WorkspaceState) => {
      if (servicePass.current) return;
      // Agents and accounts that were complete at the last look still are.
      const key = [state.agents, state.ai_accounts, bases.current];
      if (servicesComplete.current?.every((k, i) => k === key[i])) return;
      const missing = ensureServiceAgents(state, now(), bases.current);
      if (missing.length === 0) {
        servicesComplete.current = key;
        return;
      }
      servicePass.current = true;
      try {
        for (const agent of missing) await api.put("agents", agent);
      } catch (failure) {
        toast(errorSentence(failure));
      } finally {
        servicePass.current = false;
      }
    },
    [api, now, bases, toast],
  );
}
