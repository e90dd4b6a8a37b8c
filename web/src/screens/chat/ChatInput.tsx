// The chat's input with the @-address hint under it.
import type { Actions } from "../../app/actions";
import { chatAddress } from "../../model/agents/chat";
import type { ViewModel } from "../../model/shell/view-model";
import { sendChatLine } from "./send-line";
import { CHAT_UI } from "./strings";

export function ChatInput({ vm, actions, placeholder }: { vm: ViewModel; actions: Actions; placeholder: string }) {
  const value = typeof vm.ui.chatInput === "string" ? vm.ui.chatInput : "";
  const hint = chatAddress(value, vm.ws);
  const send = () => void sendChatLine(vm.latest(), value, Date.now(), actions);
  return (
    <div className="ch-input">
      <div className="ch-input-row">
        <input
          type="text"
          className="ch-input-field"
          aria-label={placeholder}
          placeholder={placeholder}
          value={value}
          onChange={(e) => actions.setUi({ chatInput: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              send();
            }
          }}
        />
        <button type="button" className="zdx-button zdx-primary ch-send" onClick={send}>
          {CHAT_UI.send}
        </button>
      </div>
      {hint && (
        <div className={`ch-hint${hint.known ? "" : " is-unknown"}`} role="status">
          <span className="ch-hint-who">{hint.text}</span>
          <span className="ch-hint-note">{hint.note}</span>
        </div>
      )}
    </div>
  );
}
