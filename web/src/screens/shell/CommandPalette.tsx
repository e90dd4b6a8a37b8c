import type { KeyboardEvent } from "react";
import type { ViewModel } from "../../model/view-model";
import { SHELL_UI } from "./strings";

export function CommandPalette({ vm }: { vm: ViewModel }) {
  if (!vm.cmdOpen) return null;
  const first = vm.cmdResults[0];
  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && first) {
      event.preventDefault();
      first.run();
    }
  };
  return (
    <div className="zdx-palette-layer">
      <div className="zdx-backdrop" onClick={vm.closeCmd} />
      <div className="zdx-palette" role="dialog" aria-modal="true" aria-label={SHELL_UI.palette}>
        <input
          className="zdx-palette-input"
          aria-label={SHELL_UI.paletteInput}
          placeholder={SHELL_UI.paletteInput}
          autoFocus
          value={vm.cmdQuery}
          onChange={(event) => vm.onCmdQuery(event.target.value)}
          onKeyDown={onKey}
        />
        <ul className="zdx-palette-list" role="listbox" aria-label={SHELL_UI.palette}>
          {vm.cmdResults.map((entry, index) => (
            <li key={entry.id} role="option" aria-selected={index === 0}>
              <button type="button" className={`zdx-palette-entry${index === 0 ? " is-first" : ""}`} onClick={entry.run}>
                <span className="zdx-palette-kind">{entry.kind}</span>
                <span className="zdx-palette-label" title={entry.label}>{entry.label}</span>
                <span className="zdx-palette-hint" title={entry.hint}>{entry.hint}</span>
              </button>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
