// The browser preview: the same methods over an in-memory workspace, with fixed answers
// wherever the desktop app would reach the machine.
import type { ZarnApi } from "./api-types";
import { emptyWorkspace } from "./empty-workspace";
import { COLLECTIONS } from "../model/core/collections";
import { messageId, randomBase36, type RandomSource } from "../model/core/ids";
import type { AiAccountDoc, Settings, WorkspaceDoc, WorkspaceSnapshot, WorkspaceState } from "../model/core/records";
import { STRINGS } from "../strings";

export interface MemoryApi extends ZarnApi {
  /** The live in-memory workspace. */
  ws: WorkspaceSnapshot;
}

export interface MemoryApiOptions {
  now?: () => number;
  random?: RandomSource;
  /** Offers a file to the user; the default makes a browser download. */
  download?: (name: string, contents: string, type: string) => void;
}

function copy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

const refuse = (sentence: string) => Promise.reject(new Error(sentence));

function browserDownload(name: string, contents: string, type: string): void {
  const url = URL.createObjectURL(new Blob([contents], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 4000);
}

export function memoryApi(workspace: WorkspaceSnapshot = emptyWorkspace(), options: MemoryApiOptions = {}): MemoryApi {
  const now = options.now ?? (() => Date.now());
  const random = options.random ?? Math.random;
  const download = options.download ?? browserDownload;
  const ws: WorkspaceSnapshot = copy(workspace);
  const byName = ws as Record<string, unknown>;
  const handlers = new Set<() => void>();

  const notify = () => {
    for (const handler of [...handlers]) handler();
  };
  const docs = (name: string): WorkspaceDoc[] => {
    const existing = byName[name];
    if (Array.isArray(existing)) return existing as WorkspaceDoc[];
    const fresh: WorkspaceDoc[] = [];
    byName[name] = fresh;
    return fresh;
  };
  const settings = (): Settings => (ws.settings && typeof ws.settings === "object" ? ws.settings : {});

  const api: MemoryApi = {
    ws,
    async getState() {
      const state = copy(ws) as WorkspaceState;
      for (const name of COLLECTIONS) if (!Array.isArray(state[name])) state[name] = [] as never;
      if (!state.settings || typeof state.settings !== "object") state.settings = {};
      state.running = [];
      return state;
    },
    async put(collection, doc) {
      const list = docs(collection);
      const stored = copy(doc);
      const at = list.findIndex((d) => d.id === doc.id);
      if (at >= 0) list[at] = stored;
      else list.push(stored);
      notify();
      return null;
    },
    async patch(collection, id, patch) {
      const list = docs(collection);
      const at = list.findIndex((d) => d.id === id);
      if (at >= 0) list[at] = { ...list[at], ...copy(patch) } as WorkspaceDoc;
      notify();
    },
    async remove(collection, id) {
      const list = docs(collection);
      const kept = list.filter((d) => d.id !== id);
      list.splice(0, list.length, ...kept);
      notify();
      return null;
    },
    async setSetting(key, value) {
      ws.settings = { ...settings(), [key]: copy(value) };
      notify();
      return null;
    },
    async importSnapshot(snapshot) {
      Object.assign(ws, copy(snapshot));
      notify();
      return null;
    },
    async wipe() {
      Object.assign(ws, emptyWorkspace());
      notify();
      return null;
    },
    async environment() {
      return { claude: null, codex: null, node: null, appDir: STRINGS.previewAppDir };
    },
    async addAiAccount(provider, label, email) {
      const account: AiAccountDoc = {
        id: `ai-${randomBase36(6, random)}`,
        provider,
        label,
        email: email ?? null,
        status: "pending",
      };
      docs("ai_accounts").push(copy(account));
      notify();
      return account;
    },
    async signIn() {
      return null;
    },
    async checkAccount() {
      return {};
    },
    async removeAiAccount(id) {
      const list = docs("ai_accounts");
      list.splice(0, list.length, ...list.filter((d) => d.id !== id));
      notify();
      return null;
    },
    async runAgent() {
      return "run-preview";
    },
    async stopAgent() {
      return null;
    },
    async sendToQuenby(text) {
      const ms = now();
      const list = docs("messages");
      list.push({ id: messageId(ms, "user"), from: "user", text });
      list.push({ id: messageId(ms, "quenby"), from: "quenby", text: STRINGS.previewQuenbyReply });
      notify();
      return null;
    },
    async decide(id, approve) {
      const proposal = docs("proposals").find((d) => d.id === id);
      if (proposal) proposal.status = approve ? "approved" : "skipped";
      notify();
    },
    async revealData() {},
    async exportFile(name, contents) {
      download(name, contents, name.endsWith(".md") ? "text/markdown" : "text/html");
      return name;
    },
    exportWorkbook: () => refuse(STRINGS.previewNoWorkbook),
    readDocument: () => refuse(STRINGS.previewNoReading),
    async unlock() {
      return true;
    },
    async lockAvailable() {
      return false;
    },
    async publishingStatus() {
      return { configured: false, signedIn: false, account: null };
    },
    async accountCheck() {
      return { state: "none", account: null, everSignedIn: false, configured: false };
    },
    async setPublishingSecret() {},
    async voiceStatus() {
      return { ready: false, voiceId: "", model: "" };
    },
    async setVoiceKey() {},
    transcribe: () => refuse(STRINGS.previewNoVoice),
    speak: () => refuse(STRINGS.previewNoVoice),
    publishSignIn: () => refuse(STRINGS.previewNoPublishing),
    async publishSignOut() {},
    publishDocument: () => refuse(STRINGS.previewNoPublishing),
    async revokePublication() {
      return {};
    },
    onChange(handler) {
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
      };
    },
  };
  return api;
}
