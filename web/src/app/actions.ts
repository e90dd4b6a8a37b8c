// The actions every screen uses. Writes are guarded: a failure shows its sentence as a toast
// and is passed on to the caller.
import type { ZarnApi } from "../bridge/api-types";
import { requestId, type RandomSource } from "../model/core/ids";
import type { PublishReply, PublishRequest, StoredCollection, WorkbookSpec, WorkspaceDoc } from "../model/core/records";
import { STRINGS } from "../strings";
import { stripLightDark } from "../model/core/colours";
import { errorSentence } from "./errors";
import type { UiState } from "./ui-state";

export type UiPatch = Partial<UiState> | ((ui: UiState) => Partial<UiState>);

export interface RequestFields {
  agentId?: string;
  service?: string;
  reason?: string;
  [key: string]: unknown;
}

export interface Actions {
  setUi(patch: UiPatch): void;
  toast(text: string): void;
  offerUndo(label: string, reversal: () => unknown): void;
  request(fields: RequestFields): Promise<unknown>;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<void>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  setSetting(key: string, value: unknown): Promise<unknown>;
  decide(id: string, approve: boolean): Promise<void>;
  revokePublication(id: string): Promise<unknown>;
  sendToQuenby(text: string): Promise<unknown>;
  signIn(id: string): Promise<unknown>;
  revealData(): Promise<void>;
  runAgent(id: string, reason?: string | null): Promise<string | undefined>;
  stopAgent(id: string): Promise<void>;
  /** Unguarded: the file readers show the refusal themselves. */
  readDocument(name: string, data: string): Promise<string>;
  /** Unguarded: the document exports and the publish dialog show the failure themselves. */
  exportFile(name: string, contents: string): Promise<string>;
  exportWorkbook(name: string, sheets: WorkbookSpec): Promise<string>;
  publishDocument(document: PublishRequest): Promise<PublishReply>;
  copyText(text: string): Promise<void>;
}

export interface ActionDeps {
  api: ZarnApi;
  setUi(patch: UiPatch): void;
  toast(text: string): void;
  offerUndo(label: string, reversal: () => unknown): void;
  now(): number;
  random?: RandomSource;
}

export function makeActions(deps: ActionDeps): Actions {
  const { api, toast } = deps;
  const guarded = async <T>(work: () => Promise<T>): Promise<T> => {
    try {
      return await work();
    } catch (failure) {
      toast(errorSentence(failure));
      throw failure;
    }
  };
  return {
    setUi: deps.setUi,
    toast,
    offerUndo: deps.offerUndo,
    request: (fields) => guarded(() => api.put("requests", { ...fields, id: requestId(deps.now(), deps.random) })),
    put: (collection, doc) => guarded(() => api.put(collection, stripLightDark(doc))),
    patch: (collection, id, patch) => guarded(() => api.patch(collection, id, stripLightDark(patch))),
    remove: (collection, id) => guarded(() => api.remove(collection, id)),
    setSetting: (key, value) => guarded(() => api.setSetting(key, value)),
    decide: (id, approve) => guarded(() => api.decide(id, approve)),
    revokePublication: (id) => guarded(() => api.revokePublication(id)),
    sendToQuenby: (text) => guarded(() => api.sendToQuenby(text)),
    signIn: (id) => guarded(() => api.signIn(id)),
    revealData: () => guarded(() => api.revealData()),
    readDocument: (name, data) => api.readDocument(name, data),
    exportFile: (name, contents) => api.exportFile(name, contents),
    exportWorkbook: (name, sheets) => api.exportWorkbook(name, sheets),
    publishDocument: (document) => api.publishDocument(document),
    async copyText(text) {
      await navigator.clipboard.writeText(text);
    },
    async runAgent(id, reason) {
      try {
        const runId = await api.runAgent(id, reason);
        toast(STRINGS.runStarted);
        return runId;
      } catch (failure) {
        toast(errorSentence(failure));
        return undefined;
      }
    },
    async stopAgent(id) {
      try {
        await api.stopAgent(id);
        toast(STRINGS.stopping);
      } catch (failure) {
        toast(errorSentence(failure));
      }
    },
  };
}
