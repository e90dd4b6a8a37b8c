// The command palette (Ctrl+K): a query over the model's results, picked with the arrows.
import { useRef, useState, type KeyboardEvent } from "react";
import { movePick } from "../../app/keys";
import type { ViewModel } from "../../model/shell/view-model";
import { useFocusTrap } from "../common/focus-trap";
import { useFocusReturn } from "../common/layers";
import { SHELL_UI } from "./strings";

export function CommandPalette({ vm }: { vm: ViewModel }) {
  if (!vm.cmdOpen) return null;
  return <OpenPalette vm={vm} />;
}

function OpenPalette({ vm }: { vm: ViewModel }) {
  const box = useRef<HTMLDivElement>(null);
  useFocusReturn();
  useFocusTrap(box);
  // The highlighted entry; a new query starts again at the first.
  const [pick, setPick] = useState({ query: vm.cmdQuery, index: 0 });
  const count = vm.cmdResults.length;
  const index = pick.query === vm.cmdQuery ? Math.min(pick.index, Math.max(0, count - 1)) : 0;
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      const entry = vm.cmdResults[index];
      if (entry) {
        event.preventDefault();
        entry.run();
      }
      return;
    }
    const next = movePick(index, count, event.key);
    if (next !== null) {
      event.preventDefault();
      setPick({ query: vm.cmdQuery, index: next });
    }
  };
  const active = vm.cmdResults[index];
  return (
    <div className="zdx-palette-layer">
      <div className="zdx-backdrop" onClick={vm.closeCmd} />
      <div ref={box} className="zdx-palette" role="dialog" aria-modal="true" aria-label={SHELL_UI.palette} tabIndex={-1}>
        <input
          className="zdx-palette-input"
          aria-label={SHELL_UI.paletteInput}
          placeholder={SHELL_UI.paletteInput}
          autoFocus
          aria-controls="zdx-palette-list"
          aria-activedescendant={active ? `zdx-palette-${active.id}` : undefined}
          value={vm.cmdQuery}
          onChange={(event) => vm.onCmdQuery(event.target.value)}
          onKeyDown={onKey}
        />
        <ul id="zdx-palette-list" className="zdx-palette-list" role="listbox" aria-label={SHELL_UI.palette}>
          {vm.cmdResults.map((entry, at) => (
            <li key={entry.id} id={`zdx-palette-${entry.id}`} role="option" aria-selected={at === index}>
              {/* Not a button: the input keeps the focus and points at the option, and a control
                  inside an option would be a second stop for the keyboard. */}
              <div className={`zdx-palette-entry${at === index ? " is-picked" : ""}`} onClick={entry.run}>
                <span className="zdx-palette-kind">{entry.kind}</span>
                <span className="zdx-palette-label" title={entry.label}>
                  {entry.label}
                </span>
                <span className="zdx-palette-hint" title={entry.hint}>
                  {entry.hint}
                </span>
              </div>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
