// Record and settings types of the workspace. The store checks nothing beyond a text `id`,
// so every field is optional and readers fall back field by field.
import proposalActions from "../../../../contract/proposal-actions.json";

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

/** Every stored document: a JSON object with a text id; unknown keys survive. */
export interface WorkspaceDoc {
  id: string;
  sort?: number;
  [key: string]: unknown;
}

// ---------------------------------------------------------------- workspace records

export interface CompanyDoc extends WorkspaceDoc {
  name?: string;
  short?: string;
  role?: string;
  color?: string;
  tint?: string;
  mid?: string;
  deep?: string;
  prep?: string[];
}

export interface ProjectDoc extends WorkspaceDoc {
  co?: string;
  name?: string;
  kind?: string;
  people?: string[];
  decisions?: string[];
  last?: string;
  since?: string;
}

export type EventKind = "meeting" | "focus" | "routine" | "brief" | "busy" | "hub";
export type EventResponse = "accepted" | "tentative" | "needsAction" | "declined";

export interface EventDoc extends WorkspaceDoc {
  co?: string | null;
  calendarId?: string;
  calendarName?: string;
  externalId?: string;
  title?: string;
  start?: string;
  end?: string;
  allDay?: boolean;
  kind?: EventKind | string;
  status?: string;
  response?: EventResponse | string;
  organizer?: boolean;
  people?: number;
  tool?: string;
  note?: string;
  project?: string | null;
  forId?: string | null;
  tag?: string;
  source?: string;
}

export type CommitmentStatus = "candidate" | "confirmed" | "waiting" | "completed" | "dismissed";
export type CommitmentKind = "Commitment" | "Follow-up";

export interface CoveringMeeting {
  eventId?: string;
  title?: string;
  start?: string;
}

export interface CommitmentDoc extends WorkspaceDoc {
  co?: string | null;
  project?: string | null;
  noteId?: string;
  status?: CommitmentStatus | string;
  kind?: CommitmentKind | string;
  text?: string;
  owner?: string | null;
  due?: string;
  dueDate?: string | null;
  since?: string | null;
  done?: string;
  doneDate?: string;
  snoozedUntil?: string;
  source?: string;
  evidence?: string;
  block?: string;
  coveredBy?: CoveringMeeting | null;
  coverAsked?: string | null;
  createdAt?: string;
}

/** Every action a card may carry; tests/model/shared-lists.test.ts holds it to the contract. */
export type ProposalAction =
  | "mirror-ask"
  | "commitment-cover"
  | "roadmap-draft"
  | "rules-change"
  | "commitments-change"
  | "risks-add"
  | "cleanup"
  | "allow-tool"
  | "calendar-plan"
  | "focus-block"
  | "calendar-move"
  | "overlap-note"
  | "review";
/** The actions in contract/proposal-actions.json's order. */
export const PROPOSAL_ACTIONS = proposalActions.actions.map((a) => a.name) as readonly ProposalAction[];
export type ProposalStatus = "open" | "approved" | "skipped" | "done" | "outdated";

export interface ProposalDoc extends WorkspaceDoc {
  agentId?: string;
  agent?: string;
  co?: string | null;
  text?: string;
  yes?: string;
  no?: string;
  action?: ProposalAction | string;
  payload?: Record<string, unknown>;
  /** What approval does, in the tool server's words: lines written when the card was filed. */
  effect?: unknown;
  /** An approved card not carried out: what changed in its meeting or commitment since, in the tool server's words. */
  changed?: unknown;
  tool?: string;
  runAgent?: string;
  runService?: string;
  status?: ProposalStatus | string;
  createdAt?: string;
  decidedAt?: string;
}

export type StepKind = "text" | "tool" | "meta" | "asked" | "denied";

export interface RunStep {
  kind?: StepKind | string;
  text?: string;
  detail?: string;
  at?: string;
}

export interface MessageDoc extends WorkspaceDoc {
  from?: "user" | "quenby" | string;
  text?: string;
  steps?: RunStep[];
  at?: string;
}

export type PermLevel = "Pre-approved" | "Ask me" | "Never";

export interface AgentConfig {
  improvements?: string;
  skills?: Record<string, boolean>;
  mcps?: string[];
  schedule?: Record<string, boolean>;
  perms?: Record<string, PermLevel | string>;
  model?: string;
  allowTools?: string[];
  [key: string]: unknown;
}

export type AgentStatus = "running" | "idle" | "paused" | "stale";

export interface AgentDoc extends WorkspaceDoc {
  name?: string;
  service?: string;
  co?: string | null;
  base?: string;
  baseVersion?: number;
  provider?: string;
  accountId?: string | null;
  status?: AgentStatus | string;
  createdAt?: string;
  config?: AgentConfig;
  busy?: boolean;
  lastAttemptAt?: string;
  lastRunAt?: string;
  last?: string;
  lastSuccessAt?: string;
  lastError?: string | null;
  retries?: number;
  retryAt?: string | null;
  next?: string;
}

export type AccountStatus = "pending" | "connected";

export interface AiAccountDoc extends WorkspaceDoc {
  provider?: "claude" | "codex" | string;
  label?: string;
  email?: string | null;
  status?: AccountStatus | string;
  createdAt?: string;
  checkedAt?: string;
}

export interface SourceCalendar {
  id?: string;
  n?: string;
  on?: boolean;
  primary?: boolean;
}

export interface SourceDoc extends WorkspaceDoc {
  label?: string;
  email?: string;
  co?: string;
  status?: "pending" | "connected" | string;
  cals?: SourceCalendar[];
  busyBlocks?: boolean;
}

export type RunStatus = "running" | "ok" | "error";

export interface RunDoc extends WorkspaceDoc {
  agentId?: string;
  agent?: string | null;
  co?: string | null;
  reason?: string;
  status?: RunStatus | string;
  startedAt?: string;
  endedAt?: string;
  summary?: string;
  cost?: number | null;
  model?: string | null;
  log?: RunStep[];
}

export interface RequestDoc extends WorkspaceDoc {
  agentId?: string;
  service?: string;
  co?: string;
  reason?: string;
}

// ---------------------------------------------------------------- program, notes and day records

export type MilestoneStatus = "on-track" | "at-risk" | "off-track" | "reached" | "done";

export interface RoadmapDimension {
  id?: string;
  name?: string;
  goal?: string;
  color?: string;
  milestone?: { title?: string; sprint?: string; status?: MilestoneStatus | string };
}

export type TaskStatus = "proposed" | "planned" | "active" | "risk" | "done";
export type ArtifactKind = "repo" | "test" | "doc" | "adr" | "diagram" | "demo" | "env";

export interface RoadmapTask {
  id?: string;
  dim?: string;
  title?: string;
  deliverable?: string;
  pts?: number;
  sprint?: string | null;
  status?: TaskStatus | string;
  art?: (ArtifactKind | string)[];
  owner?: string | null;
  replaces?: string | null;
}

export interface RoadmapDraft {
  version?: number;
  summary?: string;
  rationale?: string[];
  outcome?: string;
  dimensions?: RoadmapDimension[];
  tasks?: RoadmapTask[];
  proposalId?: string;
  draftedAt?: string;
}

export interface RoadmapHistoryEntry {
  version?: number;
  approvedAt?: string;
  summary?: string | null;
}

export interface SyncLink {
  on?: boolean;
  key?: string;
  last?: string;
  pending?: number;
}

export interface RoadmapDoc extends WorkspaceDoc {
  co?: string;
  name?: string;
  outcome?: string;
  start?: string;
  weeks?: number;
  count?: number;
  capacity?: number;
  goals?: Record<string, string>;
  sync?: { jira?: SyncLink; linear?: SyncLink };
  dimensions?: RoadmapDimension[];
  tasks?: RoadmapTask[];
  draft?: RoadmapDraft | null;
  version?: number;
  history?: RoadmapHistoryEntry[];
  lang?: "en" | "es" | string;
}

export type ProgramContextKind = "goals" | "context" | "constraints" | "org" | "other";

export interface ProgramContextDoc extends WorkspaceDoc {
  roadmapId?: string;
  co?: string;
  title?: string;
  kind?: ProgramContextKind | string;
  text?: string;
  lines?: number;
  source?: string;
  addedAt?: string;
}

export interface PersonDoc extends WorkspaceDoc {
  co?: string;
  name?: string;
  role?: string;
  capacity?: number;
}

export type RiskLevel = "high" | "medium" | "low";
export type RiskStatus = "open" | "watching" | "closed";

export interface RiskDoc extends WorkspaceDoc {
  roadmapId?: string;
  co?: string;
  title?: string;
  impact?: RiskLevel | string;
  likelihood?: RiskLevel | string;
  owner?: string | null;
  mitigation?: string;
  status?: RiskStatus | string;
  source?: string;
  createdAt?: string;
}

export type UpdateStatus = "draft" | "approved";

export interface ProgramUpdateDoc extends WorkspaceDoc {
  roadmapId?: string;
  co?: string;
  period?: string;
  shipped?: string[];
  next?: string[];
  risks?: string[];
  asks?: string[];
  status?: UpdateStatus | string;
  draftedAt?: string;
  approvedAt?: string;
}

export type PublicationKind = "update" | "roadmap" | "page";

export interface PublicationDoc extends WorkspaceDoc {
  roadmapId?: string;
  co?: string;
  kind?: PublicationKind | string;
  title?: string;
  url?: string;
  viewers?: string[];
  expiresAt?: string;
  createdAt?: string;
  revokedAt?: string | null;
}

export interface PlaybookStep {
  t?: string;
  d?: string;
  min?: number;
}

export interface PlaybookDoc extends WorkspaceDoc {
  steps?: PlaybookStep[];
  prep?: string[];
  done?: number[];
}

export interface AttentionDoc extends WorkspaceDoc {
  co?: string | null;
  channel?: string;
  author?: string;
  text?: string;
  at?: string;
  link?: string;
  status?: string;
}

export interface NoteDoc extends WorkspaceDoc {
  projectId?: string | null;
  co?: string | null;
  title?: string;
  date?: string;
  text?: string;
  lines?: number;
  analyzed?: boolean;
  source?: string;
  summary?: string;
  decisions?: string[];
  people?: string[];
}

// ---------------------------------------------------------------- settings

export interface ProfileSetting {
  name?: string;
  timeZone?: string;
  hubCo?: string | null;
  onboarded?: boolean;
}

export interface RulesSetting {
  writeMode?: "review" | "auto" | string;
  hubCopies?: boolean;
  busyBlocks?: boolean;
  shareHub?: boolean;
  skip?: string[];
  workStart?: string;
  workEnd?: string;
  quietStart?: string;
  quietEnd?: string;
}

export interface RunnerSetting {
  schedule?: Record<string, boolean>;
  lastCheck?: string;
  next?: string;
  [key: string]: unknown;
}

export type MirrorAction = "keep" | "skip" | "ask";

export interface MirrorMatch {
  title?: string[];
  notTitle?: string[];
  calendars?: string[];
  after?: string;
  before?: string;
  weekdays?: number[];
  accepted?: boolean;
  organizer?: boolean;
}

export interface MirrorRule {
  id?: string;
  co?: string;
  code?: string;
  note?: string;
  action?: MirrorAction | string;
  priority?: number;
  match?: MirrorMatch;
}

export type MirrorDecisions = Record<string, "keep" | "skip" | string>;
/** Under a decision key, "{co}|{externalId}" of the meeting the stored answer was given for. */
export type MirrorDecisionEvents = Record<string, string>;

export interface CalendarCleanupSetting {
  on?: boolean;
  at?: string;
}

export interface BriefSetting {
  date?: string;
  headlines?: string[];
  at?: string;
}

export interface NavRequest {
  at?: number;
  view?: string;
  params?: Record<string, unknown>;
}

export type AppearanceMode = "light" | "dark" | "god";

export interface AppearanceSetting {
  mode?: AppearanceMode | string;
  back?: AppearanceMode | string;
}

export interface SecuritySetting {
  lock?: boolean;
  idleMinutes?: number;
}

export interface ThemeSetting {
  uiScale?: "auto" | number | string;
  laneStyle?: string;
  showHandoffs?: boolean;
  contextTheme?: string;
}

export interface VoiceSetting {
  voiceId?: string;
  model?: string;
}

export interface QuenbySessionState {
  typing?: boolean;
  steps?: RunStep[];
}

export interface PublishingOverrides {
  projectId?: string;
  region?: string;
  apiKey?: string;
  clientId?: string;
  [key: string]: unknown;
}

export interface PublishingAccount {
  email?: string;
  uid?: string;
  name?: string;
  photo?: string;
  signedInAt?: string;
  verifiedAt?: string;
}

export interface Settings {
  profile?: ProfileSetting;
  rules?: RulesSetting;
  runner?: RunnerSetting;
  mirror_rules?: MirrorRule[];
  mirror_decisions?: MirrorDecisions;
  mirror_decision_events?: MirrorDecisionEvents;
  calendar_cleanup?: CalendarCleanupSetting;
  brief?: BriefSetting;
  notified?: string[];
  ui_nav?: NavRequest;
  appearance?: AppearanceSetting;
  security?: SecuritySetting;
  theme?: ThemeSetting;
  voice?: VoiceSetting;
  quenby?: QuenbySessionState;
  publishing?: PublishingOverrides;
  publishing_account?: PublishingAccount | null;
  account_ever?: boolean;
  [key: string]: unknown;
}

// ---------------------------------------------------------------- the whole workspace

export interface Collections {
  companies: CompanyDoc[];
  projects: ProjectDoc[];
  events: EventDoc[];
  commitments: CommitmentDoc[];
  proposals: ProposalDoc[];
  messages: MessageDoc[];
  agents: AgentDoc[];
  ai_accounts: AiAccountDoc[];
  sources: SourceDoc[];
  roadmaps: RoadmapDoc[];
  program_docs: ProgramContextDoc[];
  people: PersonDoc[];
  risks: RiskDoc[];
  program_updates: ProgramUpdateDoc[];
  publications: PublicationDoc[];
  playbooks: PlaybookDoc[];
  attention: AttentionDoc[];
  notes: NoteDoc[];
  runs: RunDoc[];
}

export type CollectionName = keyof Collections;
/** The stored collections, `requests` included (a mailbox that `get_state` never returns). */
export type StoredCollection = CollectionName | "requests";

/** The answer of `get_state`. */
export interface WorkspaceState extends Collections {
  settings: Settings;
  running: string[];
  /** The collections a first load holds only in part, or empty; the next load brings them whole. */
  pending?: readonly CollectionName[];
}

/** What `import_snapshot` takes, and what the preview holds in memory. */
export type WorkspaceSnapshot = Partial<Collections> & {
  settings?: Settings;
  running?: string[];
  pending?: readonly CollectionName[];
};

// ---------------------------------------------------------------- command results

export interface ToolProbe {
  path?: string | null;
  version?: string | null;
  [key: string]: unknown;
}

export interface EnvironmentReport {
  claude?: ToolProbe | null;
  codex?: ToolProbe | null;
  node?: ToolProbe | null;
  appDir?: string;
  [key: string]: unknown;
}

export interface AccountCheckResult {
  loggedIn?: boolean;
  email?: string | null;
  detail?: string | null;
  [key: string]: unknown;
}

export interface PublishingCheck {
  state?: "none" | "ok" | "offline" | "signed-out" | string;
  account?: PublishingAccount | null;
  everSignedIn?: boolean;
  configured?: boolean;
  [key: string]: unknown;
}

export interface PublishingStatus {
  configured?: boolean;
  signedIn?: boolean;
  account?: PublishingAccount | null;
  [key: string]: unknown;
}

export interface VoiceStatus {
  ready?: boolean;
  voiceId?: string;
  model?: string;
  [key: string]: unknown;
}

export interface WorkbookColumn {
  title?: string;
  width?: number;
}

/** A cell: text, number, null, or a date cell {date: ISO date}. */
export type WorkbookCell = string | number | null | { date: string };

export interface SheetSpec {
  name?: string;
  columns?: WorkbookColumn[];
  rows?: WorkbookCell[][];
}

export type WorkbookSpec = SheetSpec[];

export interface PublishRequest {
  [key: string]: unknown;
}

export interface PublishReply {
  id?: string;
  url?: string;
  viewers?: string[];
  expiresAt?: string;
  [key: string]: unknown;
}
