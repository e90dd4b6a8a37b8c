// The chief-of-staff dock at the bottom of the shell. Closed: the status line, what is running,
// the first open proposal and the input. Open: the conversation with run and decision cards,
// the typing state, and the queue of open proposals.
import { Fragment, useEffect, useRef } from "react";
import type { Actions } from "../../app/actions";
import {
  chatEntries,
  quenbyActivity,
  runCard,
  typingEntry,
  type ChatEntry,
  type MessageMemo,
  type ReplyToken,
} from "../../model/agents/chat";
import { remember, type MemoSlot } from "../../model/core/memo-slot";
import { decisionCards } from "../../model/commitments/queue";
import type { ViewModel } from "../../model/shell/view-model";
import { AnswerButtons } from "../common/AnswerButtons";
import { DecisionCard } from "../common/DecisionCard";
import { QueueCard } from "../common/QueueCard";
import { CHAT_ENTRIES, ChatRows } from "../common/ChatRows";
import { useFocusReturn } from "../common/layers";
import { useCssVars } from "../css-vars";
import { ChatInput } from "./ChatInput";
import { RunCardView } from "./RunCardView";
import { StepsList } from "./StepsList";
import { CHAT_UI } from "./strings";
import { useSecondTick } from "./useSecondTick";

function ReplyLines({ lines }: { lines: ReplyToken[][] }) {
  return (
    <>
      {lines.map((tokens, i) => (
        <p key={i} className="ch-line">
          {tokens.map((t, j) => (t.bold ? <strong key={j}>{t.text}</strong> : <Fragment key={j}>{t.text}</Fragment>))}
        </p>
      ))}
    </>
  );
}

function Entry({ entry }: { entry: Exclude<ChatEntry, { kind: "run" }> }) {
  if (entry.kind === "decision") return <DecisionCard card={entry.card} />;
  return (
    <div className={`ch-msg ${entry.mine ? "is-mine" : "is-quenby"}`} data-message={entry.message.id}>
      <ReplyLines lines={entry.lines} />
      <StepsList steps={entry.steps} live={false} />
    </div>
  );
}

function Activity({ vm }: { vm: ViewModel }) {
  const activity = quenbyActivity(vm.ws);
  if (!activity) return null;
  return (
    <button type="button" className="ch-activity" title={CHAT_UI.follow} onClick={() => vm.act.setUi({ quenbyOpen: true })}>
      <span className="ch-activity-dots" aria-hidden="true">
        {activity.dots.map((d) => (
          <Dot key={d.id} color={d.color} />
        ))}
      </span>
      <span className="ch-activity-text">{activity.text}</span>
      <span className="ch-activity-steps">{activity.steps}</span>
    </button>
  );
}

function Dot({ color }: { color: string }) {
  const ref = useCssVars<HTMLSpanElement>({ "--dot": color || null });
  return <span ref={ref} className="ch-dot" />;
}

interface PanelMemo {
  messages: MessageMemo;
  entries: MemoSlot<ChatEntry[]>;
}

function panelEntries(vm: ViewModel, memo: PanelMemo): ChatEntry[] {
  const ws = vm.ws;
  const dark = vm.mode !== "light";
  return remember(
    memo.entries,
    // By the collections read, not the workspace: a reload for another collection (the notices'
    // seen list, written as the panel opens) builds nothing. The shown time moves every redraw;
    // the list only needs the minute.
    [ws.messages, ws.runs, ws.proposals, ws.companies, dark, Math.floor(vm.frame.nowMs / 60000)],
    () => chatEntries(ws, vm.frame.nowMs, decisionCards(ws, dark, vm.act), memo.messages),
  );
}

function Panel({ vm, actions, memo }: { vm: ViewModel; actions: Actions; memo: PanelMemo }) {
  const ws = vm.ws;
  const entries = panelEntries(vm, memo);
  const anyRunning = entries.some((e) => e.kind === "run" && e.run.status === "running");
  const nowMs = useSecondTick(anyRunning);
  const typing = typingEntry(ws);
  const end = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLElement>(null);
  useFocusReturn();
  // Opened, the cursor waits in the input.
  useEffect(() => {
    panel.current?.querySelector<HTMLInputElement>(".ch-input-field")?.focus();
  }, []);
  const count = entries.length + (typing ? 1 : 0);
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [count]);
  const onStop = (agentId: string) => void actions.stopAgent(agentId);
  return (
    <aside ref={panel} className="zdx-dock-panel ch-panel" aria-label={CHAT_UI.panel}>
      <div className="zdx-dock-panel-head">
        <h2>{CHAT_UI.panel}</h2>
        <button type="button" className="zdx-button" onClick={() => actions.setUi({ quenbyOpen: false })}>
          {CHAT_UI.close}
        </button>
      </div>
      <ChatRows
        className={CHAT_ENTRIES}
        items={entries}
        estimate={90}
        row={(entry) =>
          entry.kind === "run" ? (
            <RunCardView key={entry.key} card={runCard(entry.run, ws, nowMs)} onStop={onStop} />
          ) : (
            <Entry key={entry.key} entry={entry} />
          )
        }
      >
        {typing && (
          <div className="ch-msg is-quenby is-typing" role="status">
            <p className="ch-typing">{typing.label}</p>
            <StepsList steps={typing.steps} live />
          </div>
        )}
        <QueueCard proposals={vm.proposals} />
        <div ref={end} />
      </ChatRows>
      <ChatInput vm={vm} actions={actions} placeholder={CHAT_UI.askPanel} />
    </aside>
  );
}

export function ChatDock({ vm, actions }: { vm: ViewModel; actions: Actions }) {
  // Kept while the dock stays, so opening the panel again over the same workspace builds nothing,
  // and over a changed one formats only the messages new since.
  const memo = useRef<PanelMemo>({ messages: new WeakMap(), entries: {} });
  const open = vm.ui.quenbyOpen === true;
  // Closed, the entries are built when the page is idle, so the click that opens finds them made.
  const latest = useRef(vm);
  latest.current = vm;
  useEffect(() => {
    if (open) return;
    const build = () => void panelEntries(latest.current, memo.current);
    if (typeof requestIdleCallback === "function") {
      const id = requestIdleCallback(build, { timeout: 2000 });
      return () => cancelIdleCallback(id);
    }
    const id = setTimeout(build, 200);
    return () => clearTimeout(id);
  }, [open, vm.ws.messages, vm.ws.runs, vm.ws.proposals, vm.ws.companies, vm.mode, Math.floor(vm.frame.nowMs / 60000)]);
  if (open) return <Panel vm={vm} actions={actions} memo={memo.current} />;
  const top = vm.topProposal;
  return (
    <div className="zdx-dock" role="region" aria-label={CHAT_UI.panel}>
      <div className="ch-dock-status">
        <span className="zdx-dock-line ch-status">{vm.cosLine}</span>
        <Activity vm={vm} />
      </div>
      {vm.hasProposals && top && (
        <div className="zdx-dock-top" data-proposal={top.id}>
          <span className="zdx-dock-badge" title={CHAT_UI.waiting(vm.proposalCount)}>
            {vm.proposalCount}
          </span>
          <span className="zdx-dock-line">{`${top.agent} · ${top.text}`}</span>
          {top.effect.length > 0 && <span className="zdx-dock-line zdx-dock-effect">{top.effect.join(" ")}</span>}
          {(top.changes ?? []).length > 0 && <span className="zdx-dock-line zdx-dock-effect">{top.changes!.join(" ")}</span>}
          <AnswerButtons key={top.id} yes={top.yes} no={top.no} onYes={top.onYes} onNo={top.onNo} />
        </div>
      )}
      <ChatInput vm={vm} actions={actions} placeholder={CHAT_UI.askQuenby} />
      <button type="button" className="zdx-button zdx-dock-open" onClick={() => actions.setUi({ quenbyOpen: true })}>
        {CHAT_UI.open}
      </button>
    </div>
  );
}
