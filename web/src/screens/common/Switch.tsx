// An on/off switch with its title and an optional line under it.
export interface SwitchProps {
  title: string;
  text?: string;
  on: boolean;
  disabled?: boolean;
  onToggle(): void;
}

export function Switch({ title, text, on, disabled = false, onToggle }: SwitchProps) {
  return (
    <div className={`zdx-switch-row${disabled ? " is-disabled" : ""}`}>
      <div className="zdx-switch-text">
        <div className="zdx-switch-title" title={title}>
          {title}
        </div>
        {text && <div className="zdx-switch-line">{text}</div>}
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label={title}
        disabled={disabled}
        className={`zdx-switch${on ? " is-on" : ""}`}
        onClick={onToggle}
      >
        <span className="zdx-switch-knob" />
      </button>
    </div>
  );
}
