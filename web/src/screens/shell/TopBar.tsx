// The top bar: the focused company, the palette's button, the inbox and the appearance switch.
import type { ViewModel } from "../../model/shell/view-model";
import { useCssVars } from "../css-vars";
import { ICONS } from "./icons";
import { InboxMenu } from "../notices/InboxMenu";
import { SHELL_UI } from "./strings";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";

export function ModeSwitch({ vm }: { vm: ViewModel }) {
  return (
    <div className="zdx-mode-switch" role="radiogroup" aria-label={SHELL_UI.appearance} onKeyDown={onArrowKeys}>
      {vm.modeSwitch.map((option) => (
        <button
          key={option.id}
          type="button"
          role="radio"
          aria-checked={option.active}
          tabIndex={rovingTabIndex(option.active)}
          aria-label={option.title}
          title={option.title}
          className={`zdx-mode${option.active ? " is-active" : ""}`}
          onClick={option.onPick}
        >
          {ICONS[option.id]}
        </button>
      ))}
    </div>
  );
}

export function TopBar({ vm }: { vm: ViewModel }) {
  const dot = useCssVars<HTMLSpanElement>({ "--dot": vm.theme.accent });
  return (
    <header className="zdx-topbar">
      <div className="zdx-context">
        <span ref={dot} className="zdx-context-dot" aria-hidden="true" />
        <span className="zdx-context-label">{vm.theme.label}</span>
      </div>
      <button type="button" className="zdx-palette-open" aria-keyshortcuts="Control+K" onClick={vm.openCmd}>
        {ICONS.search}
        <span className="zdx-palette-open-text">{SHELL_UI.paletteInput}</span>
        <kbd aria-hidden="true">{SHELL_UI.paletteHint}</kbd>
      </button>
      <InboxMenu />
      <ModeSwitch vm={vm} />
    </header>
  );
}
