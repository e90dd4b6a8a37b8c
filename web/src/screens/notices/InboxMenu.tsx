// The inbox of the top bar: what waits for the user, and whether desktop notices may be shown.
import { useEffect, useMemo, useRef, useState } from "react";
import { onArrowKeys } from "../common/arrow-keys";
import { useLayer } from "../common/layers";
import { useAppServices } from "../../app/services-context";
import { ageLabel } from "../../model/core/age";
import { systemZone } from "../../model/core/defaults";
import { resolveZone } from "../../model/core/frame";
import { collectInboxItems, inboxInputs } from "../../model/commitments/notices";
import { loadNotifier, noticePermission, type NoticePermission, type Notifier } from "../../notices/post-notices";
import { INBOX_TEXT } from "./strings";

export interface InboxMenuProps {
  /** The notification chunk; tests give their own. */
  load?: () => Promise<Notifier | null>;
}

function Bell() {
  return (
    <svg
      className="zdx-icon"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M6 8a6 6 0 1 1 12 0c0 7 3 9 3 9H3s3-2 3-9" />
      <path d="M10.3 21a1.94 1.94 0 0 0 3.4 0" />
    </svg>
  );
}

/** The bell in the top bar with what is waiting, and the notice permission at its foot. */
export function InboxMenu({ load = loadNotifier }: InboxMenuProps) {
  const { workspace, setUi, now, toast } = useAppServices();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed on the collections it reads
  const items = useMemo(() => (workspace ? collectInboxItems(workspace, { quenbyOpen: true }) : []), inboxInputs(workspace));
  const [open, setOpen] = useState(false);
  useLayer(() => setOpen(false), open);
  const [permission, setPermission] = useState<NoticePermission | null>(null);
  const asked = useRef(false);
  const box = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  // An opened menu puts the focus on its first item; the arrows go on from there.
  useEffect(() => {
    if (open) menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    if (!asked.current) {
      asked.current = true;
      void noticePermission(false, load).then(setPermission);
    }
    const onPointer = (event: PointerEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", onPointer);
    return () => {
      window.removeEventListener("pointerdown", onPointer);
    };
  }, [open, load]);

  const askAndTest = async () => {
    const answer = await noticePermission(true, load);
    setPermission(answer);
    if (answer !== "granted") return;
    try {
      await (await load())?.notify(INBOX_TEXT.testTitle, INBOX_TEXT.testBody);
      toast(INBOX_TEXT.testSent);
    } catch {
      // the foot already says what the system allows
    }
  };

  const zone = resolveZone(workspace?.settings?.profile?.timeZone, systemZone());
  const n = items.length;
  return (
    <div className="zdx-inbox" ref={box}>
      <button
        type="button"
        className="zdx-inbox-bell"
        aria-label={n ? INBOX_TEXT.waiting(n) : INBOX_TEXT.nothing}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Bell />
      </button>
      {/* Beside the bell rather than in it, so the bell's name is its count in words alone. */}
      {n > 0 && (
        <span className="zdx-inbox-badge" aria-hidden="true">
          {INBOX_TEXT.badge(n)}
        </span>
      )}
      {open && (
        <div ref={menu} className="zdx-inbox-menu" role="menu" aria-label={INBOX_TEXT.heading} onKeyDown={onArrowKeys}>
          <div className="zdx-inbox-head">
            <span>{INBOX_TEXT.heading}</span>
            <span className="zdx-inbox-count">{n || INBOX_TEXT.none}</span>
          </div>
          {n === 0 ? (
            <p className="zdx-inbox-empty">{INBOX_TEXT.empty}</p>
          ) : (
            <ul className="zdx-inbox-list" role="none">
              {items.map((item) => (
                <li key={item.id} role="none">
                  <button
                    type="button"
                    role="menuitem"
                    className="zdx-inbox-row"
                    data-kind={item.kind}
                    onClick={() => {
                      setUi(item.go);
                      setOpen(false);
                    }}
                  >
                    <span className="zdx-inbox-line">
                      <span className="zdx-inbox-from">{item.from}</span>
                      <span className="zdx-inbox-kind">{INBOX_TEXT.kinds[item.kind]}</span>
                      <span className="zdx-inbox-age">{ageLabel(item.at, now(), zone)}</span>
                    </span>
                    <span className="zdx-inbox-text">{item.text}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div className="zdx-inbox-foot">
            <span>{INBOX_TEXT.foot[permission ?? "unknown"]}</span>
            {permission !== "unavailable" && (
              <button type="button" role="menuitem" className="zdx-button" onClick={() => void askAndTest()}>
                {permission === "granted" ? INBOX_TEXT.sendTest : INBOX_TEXT.turnOn}
              </button>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
