// The api over the native commands and the change event.
import type { ZarnApi } from "./api-types";
import { invokeCommand as call } from "./invoke";
import type { EnvironmentReport } from "../model/core/records";

const CHANGE_EVENT = "zdx:changed";

// Methods that the table marks "nothing" drop the command's value on purpose.
const nothing = (): void => undefined;

export const nativeApi: ZarnApi = {
  getState: (part) => call("get_state", part ? { part } : {}),
  put: (collection, doc) => call("put_doc", { collection, doc }),
  patch: (collection, id, patch) => call("patch_doc", { collection, id, patch }).then(nothing),
  remove: (collection, id) => call("delete_doc", { collection, id }),
  setSetting: (key, value) => call("set_setting", { key, value }),
  importSnapshot: (snapshot) => call("import_snapshot", { snapshot }),
  wipe: () => call("wipe_workspace"),
  environment: () => call("environment"),
  addAiAccount: (provider, label, email) => call("add_ai_account", { provider, label, email: email ?? null }),
  signIn: (id) => call("sign_in_account", { id }),
  checkAccount: (id) => call("check_account", { id }),
  removeAiAccount: (id) => call("remove_ai_account", { id }),
  runAgent: (id, reason) => call("run_agent", { id, reason: reason ?? null }),
  stopAgent: (id) => call("stop_agent", { id }),
  sendToQuenby: (text) => call("send_to_quenby", { text }),
  decide: (id, approve) => call("decide_proposal", { id, approve }).then(nothing),
  async revealData() {
    const report = await call<EnvironmentReport>("environment");
    const opener = await import("../plugins/opener");
    await opener.revealItemInDir(String(report?.appDir ?? ""));
  },
  exportFile: (name, contents) => call("export_file", { name, contents }),
  exportWorkbook: (name, sheets) => call("export_workbook", { name, sheets }),
  readDocument: (name, data) => call("read_document", { name, data }),
  unlock: (reason) => call("unlock", { reason }),
  lockAvailable: () => call("lock_available"),
  publishingStatus: () => call("publishing_status"),
  accountCheck: () => call("account_check"),
  setPublishingSecret: (secret) => call("set_publishing_secret", { secret }).then(nothing),
  voiceStatus: () => call("voice_status"),
  setVoiceKey: (key) => call("set_voice_key", { key }).then(nothing),
  transcribe: (audio, mime) => call("transcribe", { audio, mime }),
  speak: (text) => call("speak", { text }),
  publishSignIn: () => call("publish_sign_in"),
  publishSignOut: () => call("publish_sign_out").then(nothing),
  publishDocument: (document) => call("publish_document", { document }),
  revokePublication: (id) => call("revoke_publication", { id }),
  onChange(handler) {
    let unlisten: (() => void) | null = null;
    void import("../plugins/events").then((events) => {
      unlisten = events.listen(CHANGE_EVENT, () => handler());
    });
    // Called before the listener is in place, this does nothing: the listener stays.
    return () => {
      const stop = unlisten;
      unlisten = null;
      stop?.();
    };
  },
};
