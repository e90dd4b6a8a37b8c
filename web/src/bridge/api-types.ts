// The page's whole interface to the native side, as one type both apis fill.
import type {
  AccountCheckResult,
  AiAccountDoc,
  CollectionName,
  EnvironmentReport,
  PublishingCheck,
  PublishingStatus,
  PublishReply,
  PublishRequest,
  StoredCollection,
  VoiceStatus,
  WorkbookSpec,
  WorkspaceDoc,
  WorkspaceSnapshot,
  WorkspaceState,
} from "../model/core/records";

/** A first load's part of the workspace: every collection but those `later`, and of the events
 * those starting on the days `events_from` to `events_to` (YYYY-MM-DD). */
export interface StatePart {
  later: CollectionName[];
  events_from: string;
  events_to: string;
}

/** The one object through which every screen reaches the workspace and the native services. */
export interface ZarnApi {
  /** The workspace; with a part, that part (an api may answer it whole), naming the rest as pending. */
  getState(part?: StatePart): Promise<WorkspaceState>;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<void>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  setSetting(key: string, value: unknown): Promise<unknown>;
  importSnapshot(snapshot: WorkspaceSnapshot): Promise<unknown>;
  wipe(): Promise<unknown>;
  environment(): Promise<EnvironmentReport>;
  addAiAccount(provider: string, label: string, email?: string | null): Promise<AiAccountDoc>;
  signIn(id: string): Promise<unknown>;
  checkAccount(id: string): Promise<AccountCheckResult>;
  removeAiAccount(id: string): Promise<unknown>;
  runAgent(id: string, reason?: string | null): Promise<string>;
  stopAgent(id: string): Promise<unknown>;
  sendToQuenby(text: string): Promise<unknown>;
  decide(id: string, approve: boolean): Promise<void>;
  revealData(): Promise<void>;
  exportFile(name: string, contents: string): Promise<string>;
  exportWorkbook(name: string, sheets: WorkbookSpec): Promise<string>;
  readDocument(name: string, data: string): Promise<string>;
  unlock(reason: string): Promise<boolean>;
  lockAvailable(): Promise<boolean>;
  publishingStatus(): Promise<PublishingStatus>;
  accountCheck(): Promise<PublishingCheck>;
  setPublishingSecret(secret: string): Promise<void>;
  voiceStatus(): Promise<VoiceStatus>;
  setVoiceKey(key: string): Promise<void>;
  transcribe(audio: string, mime: string): Promise<string>;
  speak(text: string): Promise<string>;
  publishSignIn(): Promise<unknown>;
  publishSignOut(): Promise<void>;
  publishDocument(document: PublishRequest): Promise<PublishReply>;
  revokePublication(id: string): Promise<unknown>;
  onChange(handler: () => void): () => void;
}

export type ApiMethod = keyof ZarnApi;
