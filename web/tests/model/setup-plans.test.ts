import { describe, expect, it, vi } from "vitest";
import { makeActions } from "../../src/app/actions";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi, type MemoryApi } from "../../src/bridge/memory-api";
import {
  companyFormFor,
  planAddCompany,
  planEditCompany,
  planRemoveCompany,
  type CompanyForm,
} from "../../src/model/setup/companies-editor";
import type { WorkspaceSnapshot, WorkspaceState } from "../../src/model/core/records";
import { addAiAccount, removeAiAccount, type AccountAttempt } from "../../src/model/setup/setup-accounts";
import { runPlan } from "../../src/model/setup/setup-plans";
import { TEST_BASES } from "../fixtures/bases";
import { COMPANIES } from "../fixtures/workspace";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);
const ZONE = "Europe/Berlin";

function harness(ws: WorkspaceSnapshot = emptyWorkspace(), failAt: number | null = null) {
  let n = 0;
  const api = memoryApi(ws, { now: () => NOW, random: () => ((n += 7) % 36) / 36 });
  const calls: string[] = [];
  const wrapped: MemoryApi = { ...api };
  for (const name of ["put", "patch", "remove", "setSetting", "stopAgent"] as const) {
    const inner = api[name] as (...args: unknown[]) => Promise<unknown>;
    (wrapped as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      calls.push(
        `${name} ${String(args[0])}${typeof args[1] === "string" ? ` ${args[1]}` : typeof args[1] === "object" && args[1] && "id" in args[1] ? ` ${String((args[1] as { id: string }).id)}` : ""}`,
      );
      if (failAt !== null && calls.length === failAt) return Promise.reject(new Error("The workspace store is busy."));
      return inner(...args);
    };
  }
  const toast = vi.fn();
  const act = makeActions({ api: wrapped, setUi: vi.fn(), toast, offerUndo: vi.fn(), now: () => NOW });
  const latest = () => ({ running: [], ...api.ws }) as WorkspaceState;
  return { api, act, toast, calls, latest };
}

const form = (fields: Partial<CompanyForm>): CompanyForm => ({ name: "", role: "", email: "", accountId: null, hub: false, ...fields });
const ctx = { nowMs: NOW, zone: ZONE, bases: TEST_BASES, random: () => 0.5 };

describe("company cascades", () => {
  it("adding the hub company writes the company, its source, calendar agent, watch and the hub, in order", async () => {
    const h = harness();
    h.api.ws.settings = { ...h.api.ws.settings, profile: { name: "Ada", timeZone: "UTC" } };
    const ok = await runPlan(
      planAddCompany(h.latest(), form({ name: "ACME, Inc.", email: " me@acme.test ", accountId: "ai-1", hub: true }), ctx),
      h.act,
    );
    expect(ok).toBe(true);
    expect(h.calls).toEqual([
      "put companies acme-inc",
      "put sources src-iiiiiii",
      "put agents cal-acme-inc",
      "put agents calw-acme-inc",
      "setSetting profile",
    ]);
    expect(h.api.ws.companies?.[0]).toEqual({
      id: "acme-inc",
      name: "ACME, Inc.",
      short: "ACME",
      role: "Personal · hub calendar",
      color: "#3d8f7c",
      tint: "#e9f3ef",
      mid: "#d5e8e0",
      deep: "#2a6657",
      sort: NOW,
    });
    expect(h.api.ws.sources?.[0]).toMatchObject({
      label: "ACME, Inc.",
      email: "me@acme.test",
      co: "acme-inc",
      status: "pending",
      cals: [],
    });
    expect(h.api.ws.agents?.map((a) => [a.id, a.base, a.co, a.accountId])).toEqual([
      ["cal-acme-inc", "calendar", "acme-inc", "ai-1"],
      ["calw-acme-inc", "calwatch", "acme-inc", "ai-1"],
    ]);
    expect(h.api.ws.settings?.profile).toEqual({ name: "Ada", timeZone: "UTC", hubCo: "acme-inc" });
    expect(h.toast).toHaveBeenLastCalledWith("ACME added. Press Connect to let its calendar agent list the calendars.");

    // a second of the same id, with no account and no profile stored
    delete h.api.ws.settings?.profile;
    await runPlan(planAddCompany(h.latest(), form({ name: "Acme Inc", hub: true }), ctx), h.act);
    expect(h.api.ws.companies?.[1]).toMatchObject({ id: "acme-inc-2", role: "Personal · hub calendar", color: "#c0903a" });
    expect(h.api.ws.settings?.profile).toEqual({ name: "You", timeZone: ZONE, hubCo: "acme-inc-2" });
    expect(h.toast).toHaveBeenLastCalledWith("Acme added. Pick the AI account that reaches it, then Connect.");
  });

  it("refuses a second company of the same name, read without case and outer blanks, when adding or renaming", async () => {
    const ws = emptyWorkspace();
    ws.companies = [{ ...COMPANIES.acme, name: "Northwind" }, { ...COMPANIES.bolt }];
    ws.sources = [{ id: "src-b", co: "bolt", label: "Bolt" }];
    const h = harness(ws);
    const taken = "There is already a company called “Northwind”. Give this one another name.";
    expect(await runPlan(planAddCompany(h.latest(), form({ name: "  northWIND " }), ctx), h.act)).toBe(false);
    expect(h.toast).toHaveBeenLastCalledWith(taken);
    const opened = companyFormFor(h.latest(), ws.sources[0]!);
    expect(await runPlan(planEditCompany(h.latest(), "src-b", opened, { ...opened, name: "NORTHWIND" }, ZONE), h.act)).toBe(false);
    expect(h.toast).toHaveBeenLastCalledWith(taken);
    expect(h.calls).toEqual([]);
    // its own name in another case is a rename, not a second company
    expect(await runPlan(planEditCompany(h.latest(), "src-b", opened, { ...opened, name: "BOLT" }, ZONE), h.act)).toBe(true);
  });

  it("refuses a name past its limit with a sentence instead of cutting it", async () => {
    const h = harness();
    expect(await runPlan(planAddCompany(h.latest(), form({ name: "N".repeat(5000) }), ctx), h.act)).toBe(false);
    expect(h.toast).toHaveBeenLastCalledWith("“Company” holds at most 200 characters; this one has 5,000.");
    expect(h.calls).toEqual([]);
  });

  it("refuses a blank name, and stops at the first failed write, keeping what went before", async () => {
    const blank = harness();
    expect(await runPlan(planAddCompany(blank.latest(), form({ name: "  " }), ctx), blank.act)).toBe(false);
    expect(blank.toast).toHaveBeenCalledWith("Name the company first.");
    expect(blank.calls).toEqual([]);

    const h = harness(emptyWorkspace(), 3);
    expect(await runPlan(planAddCompany(h.latest(), form({ name: "Bolt" }), ctx), h.act)).toBe(false);
    expect(h.calls).toHaveLength(3);
    expect(h.api.ws.companies?.map((c) => c.id)).toEqual(["bolt"]);
    expect(h.api.ws.sources).toHaveLength(1);
    expect(h.api.ws.agents).toEqual([]);
    expect(h.toast.mock.calls.map((c) => c[0])).toEqual(["The workspace store is busy."]);
  });

  it("editing moves the calendar agent and its watch to the new account together", async () => {
    const ws = emptyWorkspace();
    ws.companies = [{ ...COMPANIES.acme }];
    ws.sources = [{ id: "src-a", co: "acme", label: "Acme Corp", email: "" }];
    ws.agents = [
      { id: "cal-acme", co: "acme", base: "calendar", accountId: null, lastError: "needs an account" },
      { id: "calw-acme", co: "acme", base: "calwatch", accountId: "ai-old" },
    ];
    const h = harness(ws);
    const opened = companyFormFor(h.latest(), h.latest().sources![0]!);
    const ok = await runPlan(
      planEditCompany(
        h.latest(),
        "src-a",
        opened,
        form({ name: "Acme Labs", role: " CTO ", email: "x@acme.test", accountId: "ai-2", hub: true }),
        ZONE,
      ),
      h.act,
    );
    expect(ok).toBe(true);
    expect(h.api.ws.companies?.[0]).toMatchObject({ name: "Acme Labs", short: "Acme", role: "CTO" });
    expect(h.api.ws.sources?.[0]).toMatchObject({ label: "Acme Labs", email: "x@acme.test" });
    expect(h.api.ws.agents?.map((a) => [a.id, a.accountId, a.lastError])).toEqual([
      ["cal-acme", "ai-2", null],
      ["calw-acme", "ai-2", null],
    ]);
    expect(h.api.ws.settings?.profile?.hubCo).toBe("acme");
    expect(h.toast).toHaveBeenLastCalledWith("Acme Labs saved.");

    // only what changed is written: unticking the hub clears it and touches nothing else
    const again = harness(h.api.ws);
    const reopened = companyFormFor(again.latest(), again.latest().sources![0]!);
    await runPlan(planEditCompany(again.latest(), "src-a", reopened, { ...reopened, hub: false }, ZONE), again.act);
    expect(again.calls).toEqual(["setSetting profile"]);
    expect(again.api.ws.settings?.profile?.hubCo).toBeNull();
  });

  it("removing the hub company stops its running agents first, then removes its events, company, hub, agents and source", async () => {
    const ws = emptyWorkspace();
    ws.companies = [{ ...COMPANIES.acme }, { ...COMPANIES.bolt }];
    ws.sources = [
      { id: "src-a", co: "acme", label: "Acme Corp" },
      { id: "src-b", co: "bolt", label: "Bolt" },
    ];
    // The watch first, as after a run has touched the calendar agent.
    ws.agents = [
      { id: "calw-acme", co: "acme", base: "calwatch" },
      { id: "cal-acme", co: "acme", base: "calendar" },
      { id: "cal-bolt", co: "bolt", base: "calendar" },
    ];
    ws.events = [
      { id: "e1", co: "acme" },
      { id: "e2", co: "bolt" },
      { id: "e3", co: "acme" },
    ];
    ws.projects = [{ id: "prj-1", co: "acme" }];
    ws.commitments = [{ id: "c1", co: "acme" }];
    ws.notes = [{ id: "n1", co: "acme" }];
    ws.settings = { ...ws.settings, profile: { name: "Ada", hubCo: "acme" } };
    const h = harness(ws);
    const state = { ...h.latest(), running: ["cal-acme", "cal-bolt"] };
    expect(await runPlan(planRemoveCompany(state, "src-a", ZONE), h.act)).toBe(true);
    expect(h.calls).toEqual([
      "stopAgent cal-acme",
      "remove events e1",
      "remove events e3",
      "remove companies acme",
      "setSetting profile",
      "remove agents cal-acme",
      "remove agents calw-acme",
      "remove sources src-a",
    ]);
    expect(h.api.ws.events?.map((e) => e.id)).toEqual(["e2"]);
    expect(h.api.ws.agents?.map((a) => a.id)).toEqual(["cal-bolt"]);
    expect(h.api.ws.settings?.profile).toEqual({ name: "Ada", hubCo: null });
    expect([h.api.ws.projects?.length, h.api.ws.commitments?.length, h.api.ws.notes?.length]).toEqual([1, 1, 1]);
    expect(h.toast).toHaveBeenLastCalledWith("Acme Corp removed. Its Busy blocks on the other calendars go at their next check.");
  });
});

describe("AI account cascades", () => {
  function withAgents() {
    const ws = emptyWorkspace();
    ws.agents = [
      { id: "quenby", base: "coordinator", accountId: null },
      { id: "roadmap", base: "roadmap", service: "Roadmap", accountId: null },
      { id: "cal-acme", co: "acme", base: "calendar", accountId: null },
      { id: "notes", base: "notes", accountId: "ai-x" },
    ];
    return ws;
  }

  it("the first Claude account goes to agents without a company or account; a second, or a Codex account, to none", async () => {
    const h = harness(withAgents());
    const signIn = vi.spyOn(h.api, "signIn");
    const deps = { api: h.api, act: h.act, latest: h.latest, bases: TEST_BASES };
    expect(await addAiAccount({ provider: "claude", name: " Claude · Work ", email: " " }, deps)).toBe(true);
    const first = h.api.ws.ai_accounts?.[0];
    expect(first).toMatchObject({ provider: "claude", label: "Claude · Work", email: null });
    expect(h.api.ws.agents?.map((a) => a.accountId)).toEqual([first?.id, first?.id, null, "ai-x"]);
    expect(signIn).toHaveBeenCalledWith(first?.id);
    expect(h.toast).toHaveBeenLastCalledWith("A terminal opened to sign in Claude · Work. Come back when it says Done.");

    h.api.ws.agents = withAgents().agents;
    await addAiAccount({ provider: "claude", name: "Second", email: "" }, deps);
    await addAiAccount({ provider: "codex", name: "Codex · Home", email: "" }, deps);
    expect(h.api.ws.agents?.map((a) => a.accountId)).toEqual([null, null, null, "ai-x"]);
    expect(signIn).toHaveBeenCalledTimes(3);
  });

  it("a retry after a failed sign-in signs in the account the first press added, without adding another", async () => {
    const h = harness(withAgents());
    const signIn = vi.spyOn(h.api, "signIn").mockRejectedValueOnce(new Error("Terminal could not be opened."));
    const added = vi.spyOn(h.api, "addAiAccount");
    const deps = { api: h.api, act: h.act, latest: h.latest, bases: TEST_BASES };
    const attempt: AccountAttempt = {};
    expect(await addAiAccount({ provider: "claude", name: "Claude · Work", email: "" }, deps, attempt)).toBe(false);
    expect(h.toast).toHaveBeenLastCalledWith("Terminal could not be opened.");
    // typed again with an e-mail before the second press
    expect(await addAiAccount({ provider: "claude", name: "Claude · Work", email: "me@x.test" }, deps, attempt)).toBe(true);
    expect(added).toHaveBeenCalledTimes(1);
    const [account] = h.api.ws.ai_accounts ?? [];
    expect(h.api.ws.ai_accounts).toHaveLength(1);
    expect(account).toMatchObject({ label: "Claude · Work", email: "me@x.test" });
    expect(signIn.mock.calls).toEqual([[account!.id], [account!.id]]);
    expect(h.api.ws.agents?.map((a) => a.accountId)).toEqual([account!.id, account!.id, null, "ai-x"]);
    // once through, the next press adds a new account
    expect(await addAiAccount({ provider: "claude", name: "Second", email: "" }, deps, attempt)).toBe(true);
    expect(h.api.ws.ai_accounts).toHaveLength(2);
  });

  it("refuses a blank name and toasts a failed add as its sentence", async () => {
    const h = harness();
    const failing = { ...h.api, addAiAccount: () => Promise.reject(new Error("The account folder could not be made.")) };
    const deps = { api: failing, act: h.act, latest: h.latest, bases: TEST_BASES };
    expect(await addAiAccount({ provider: "claude", name: " ", email: "" }, deps)).toBe(false);
    expect(await addAiAccount({ provider: "claude", name: "A", email: "" }, deps)).toBe(false);
    expect(h.toast.mock.calls.map((c) => c[0])).toEqual([
      "Name the account, like “Claude · Personal”.",
      "The account folder could not be made.",
    ]);
  });

  it("removing an account moves its agents first, then removes it", async () => {
    const ws = withAgents();
    ws.ai_accounts = [{ id: "ai-x", provider: "claude", label: "Old" }];
    const h = harness(ws);
    const removed = vi.spyOn(h.api, "removeAiAccount");
    expect(await removeAiAccount(ws.ai_accounts[0]!, null, { api: h.api, act: h.act, latest: h.latest })).toBe(true);
    expect(h.calls).toEqual(["patch agents notes"]);
    expect(h.api.ws.agents?.find((a) => a.id === "notes")?.accountId).toBeNull();
    expect(removed).toHaveBeenCalledWith("ai-x");
    expect(h.api.ws.ai_accounts).toEqual([]);
    expect(h.toast).toHaveBeenLastCalledWith("Old removed, and its sign-in folder deleted from this computer.");
  });
});
