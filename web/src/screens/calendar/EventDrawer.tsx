// The drawer over any screen while the UI state names an event.
import type { EventDrawerModel } from "../../model/calendar/event-drawer";
import { DRAWER_TEXT } from "../../model/calendar/event-drawer";
import { useRef } from "react";
import { useFocusTrap } from "../common/focus-trap";
import { useFocusReturn } from "../common/layers";
import { useCssVars } from "../css-vars";
import { ICONS } from "../shell/icons";

export function EventDrawer({ drawer }: { drawer: EventDrawerModel }) {
  const dot = useCssVars<HTMLSpanElement>({ "--dot": drawer.color || null });
  const box = useRef<HTMLElement>(null);
  useFocusReturn();
  useFocusTrap(box, true, "box");
  return (
    <div className="zdx-drawer-layer">
      <div className="zdx-backdrop" onClick={drawer.onClose} />
      <aside ref={box} className="zdx-drawer" role="dialog" aria-modal="true" aria-label={drawer.title} tabIndex={-1}>
        <div className="zdx-drawer-head">
          <div className="zdx-drawer-kicker">
            <span ref={dot} className={`zdx-drawer-dot${drawer.color ? "" : " is-personal"}`} aria-hidden="true" />
            <span>{drawer.headLine}</span>
          </div>
          <span className="zdx-drawer-close">
            <kbd aria-hidden="true">{DRAWER_TEXT.esc}</kbd>
            <button type="button" className="zdx-icon-button" aria-label={DRAWER_TEXT.close} onClick={drawer.onClose}>
              {ICONS.close}
            </button>
          </span>
        </div>
        <h2 className="zdx-drawer-title">{drawer.title}</h2>
        <dl className="zdx-drawer-rows">
          {drawer.rows.map((row) => (
            <div key={row.label} className="zdx-drawer-row">
              <dt>{row.label}</dt>
              <dd>{row.value}</dd>
            </div>
          ))}
        </dl>
        {drawer.copies !== null && <p className="zdx-drawer-copies">{drawer.copies}</p>}
        <div className="zdx-drawer-actions">
          {drawer.answers.map((a) => (
            <button
              key={a.label}
              type="button"
              className={`zdx-button${a.chosen ? " is-chosen" : ""}`}
              aria-pressed={a.answer === null ? undefined : a.chosen}
              onClick={() => void a.onPick().catch(() => undefined)}
            >
              {a.label}
            </button>
          ))}
          {drawer.onOpenProject && (
            <button type="button" className="zdx-button" onClick={drawer.onOpenProject}>
              {DRAWER_TEXT.openProject}
            </button>
          )}
          <button type="button" className="zdx-button zdx-primary" onClick={drawer.onAskQuenby}>
            {DRAWER_TEXT.askQuenby}
          </button>
        </div>
      </aside>
    </div>
  );
}
