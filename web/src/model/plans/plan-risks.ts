// The Plan screen's Risks tab: the program's risk register, logging a risk and asking the
// Roadmap agent for more.
import { randomDocId } from "../core/ids";
import type { PlanView } from "./plan-view";
import type { PlanScope } from "./plan-scope";
import { PROGRAM_TEXT as P } from "./plan-text";
import { riskList } from "./program-team";
import type { RiskDoc } from "../core/records";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

export type PlanRisksPart = Pick<PlanView, "riskRows" | "logRisk" | "askRisks" | "setRiskStatus" | "removeRisk">;

export function planRisksPart(s: PlanScope): PlanRisksPart {
  const { actions, clock, program, id, name, tab, lists, put, patch, remove, refusedOnPlaceholder, agentNow, ask, nowIso, personName } = s;
  const risks = lists.risks;
  const riskRows =
    tab === "risks"
      ? riskList(risks).map((risk) => ({
          risk,
          closed: risk.status === "closed",
          ownerLine:
            (personName(typeof risk.owner === "string" ? risk.owner : null) ?? "No owner") + (risk.source ? ` · from ${risk.source}` : ""),
        }))
      : [];

  return {
    riskRows,
    logRisk: async (form) => {
      if (refusedOnPlaceholder()) return false;
      if (!form.title.trim()) {
        actions.toast(P.sayRisk);
        return false;
      }
      const refusal = tooLong([
        ["What could go wrong?", form.title, TEXT_LIMITS.line],
        ["What we do about it", form.mitigation, TEXT_LIMITS.line],
      ]);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const risk: RiskDoc = {
        id: randomDocId("rk"),
        roadmapId: id,
        co: program.co ?? "",
        title: form.title.trim(),
        impact: form.impact,
        likelihood: form.likelihood,
        owner: form.owner || null,
        mitigation: form.mitigation.trim(),
        status: "open",
        source: "you",
        createdAt: nowIso(),
        sort: clock(),
      };
      try {
        await put("risks", risk);
      } catch {
        return false;
      }
      actions.toast(P.riskLogged);
      return true;
    },
    askRisks: () => {
      if (refusedOnPlaceholder() || !agentNow()) return;
      ask(P.risksReason(name), P.risksAsked);
    },
    setRiskStatus: (rid, status) => void patch("risks", rid, { status }).catch(() => undefined),
    removeRisk: (rid) => void remove("risks", rid).catch(() => undefined),
  };
}
