// Every sentence the planning model shows or toasts, in one place.
import { countLabel } from "../core/frame";
const plural = countLabel;

export const PLAN_TEXT = {
  plural,
  placeholderName: "No program yet",
  placeholderOutcome: "Create a program to plan its dimensions, tasks and sprints.",
  newOutcome: "Name the outcome this program delivers.",
  createFirst: "Create a program first.",
  nameProgram: "Name the program.",

  taskStatus: { done: "Done", active: "Active", risk: "At risk", planned: "Planned", proposed: "Proposed" } as Record<string, string>,
  milestone: { reached: "Reached", onTrack: "On track", atRisk: "At risk" },
  sprintStatus: { closed: "Closed", current: "Current", next: "Next" } as Record<string, string>,
  artStatus: { ready: "Ready", progress: "In progress", planned: "Planned" },

  sprintName: (n: number) => `Sprint ${n}`,
  capLabel: (pts: number, cap: number) => `${pts}/${cap} pts`,
  overCapacity: "Over capacity",
  noGoal: "—",
  taskLabel: (n: number) => plural(n, "task"),
  itemLabel: (n: number) => plural(n, "item"),
  noSprint: "No sprint",
  ptsLabel: (n: unknown) => `${n}p`,

  attentionRisk: (id: string, title: string) => `${id} · ${title}`,
  attentionRiskText: (deliverable: string) => `At risk — ${deliverable}`,
  attentionOver: (id: string) => `${id} · Over capacity`,
  attentionOverText: (pts: number, cap: number, next: string | null) =>
    `${pts} of ${cap} points assigned. Move ${plural(pts - cap, "point")}${next ? ` to ${next}` : ""}.`,
  attentionUnassigned: (n: number) => `${plural(n, "task")} without a sprint`,
  attentionUnassignedText: "Run AI suggestion in Planning to place them before their milestones.",
  attentionProposed: (n: number) => `${plural(n, "proposed task")}`,
  attentionProposedText: "The Roadmap agent is waiting for your accept or discard.",

  current: "Current",
  starts: (when: string) => `Starts ${when}`,
  daysLeft: "days left",
  daysToStart: "days to start",
  review: (d: string) => `${d}, 15:00 · with the team`,
  retro: (d: string) => `${d}, 16:30`,
  cadenceNote: (weeks: number, next: string | null) => `${weeks}-week sprints · start on Mondays · ${next ?? "no sprint ahead — add one"}`,
  cadenceNext: (n: number, day: string, inDays: number) => `Sprint ${n} starts Mon ${day} (in ${inDays} days)`,
  horizon: (first: string, last: string, count: number, weeks: number) => `${first} – ${last} · ${count} sprints of ${weeks} weeks`,
  noMilestones: "No milestones yet",

  moved: (id: string, n: number | null, dim: string | null) =>
    `${id} moved to ${n === null ? "the backlog" : `Sprint ${n}`}${dim ? ` under ${dim}` : ""}.`,
  acceptedAll: (id: string, n: number) => `${id} is now ${n} smaller tasks.`,
  piecesDiscarded: (id: string) => `Pieces discarded. ${id} stays as it was.`,
  taskRemoved: (id: string) => `${id} removed from the plan.`,
  deleteTaskTitle: (id: string) => `Delete ${id}?`,
  deleteTaskText: (title: string, pieces: number) =>
    pieces > 0
      ? `“${title}” leaves the plan. Its ${plural(pieces, "proposed piece")} ${pieces === 1 ? "goes" : "go"} with it.`
      : `“${title}” leaves the plan. This cannot be undone.`,
  addDimensionFirst: "Add a dimension first — every task belongs to one.",
  giveTitle: "Give the task a title.",
  defaultDeliverable: "Name what a reviewer can check.",
  taskAdded: (id: string, dim: string, sprint: string | null) =>
    sprint ? `${id} added to ${dim} in ${sprint}.` : `${id} added to ${dim} with no sprint yet.`,
  newDimensionGoal: "Name the outcome it closes",
  closingMilestone: "Closing milestone",
  dimensionAdded: "Dimension added. Generate roadmap lets the agent propose its tasks.",
  dimensionNeedsName: "A dimension needs a name.",
  dimensionSaved: (id: string, name: string) => `${id} is now “${name}”.`,
  dimensionRemoved: (id: string, n: number, target: string | null) => {
    if (n === 0) return `${id} removed.`;
    if (target) return n === 1 ? `${id} removed. Its task moved to ${target}.` : `${id} removed. Its ${n} tasks moved to ${target}.`;
    return n === 1 ? `${id} and its task removed.` : `${id} and its ${n} tasks removed.`;
  },
  breakDownNoAgent: "There is no Roadmap agent to break it down. Create one in Agents.",
  breakDownReason: (id: string, title: string, program: string) => `break down ${id} “${title}” in ${program} into smaller tasks`,
  breakDownToast: (id: string) => `The Roadmap agent is breaking ${id} down. Its pieces come back here for your accept or discard.`,
  piecesProposed: (n: number) => `${n} pieces proposed`,
  acceptAll: "Accept all",
  keep: (id: string) => `Keep ${id}`,
  breakDown: "Break down",
  delete: "Delete",

  sprintAdded: "One more sprint added to the cadence.",
  noRoadmapAgent: "There is no Roadmap agent. Create one in Agents.",
  generateReason: (name: string) => `generate tasks for ${name}`,
  generateToast: "The Roadmap agent is proposing tasks. They appear under Tasks for you to accept or discard.",
  placed: (n: number) => `${plural(n, "task")} placed into sprints.`,
  planNote: (note: string) => ` ${note} — move something or add a sprint.`,
  fits: " Everything fits.",
  lands: (id: string, load: number, cap: number) => `${id} lands at ${load} of ${cap} pts`,
  nothingToPlan: "Nothing unassigned to plan. Accept the proposed tasks first.",
  allClosed: "Every sprint is closed — add a sprint first.",

  mondayNote: (day: string) => `Sprints start on Mondays, so this one starts ${day}.`,
  sentBackWarning: (n: number, count: number) =>
    n === 1
      ? `One task sits in a sprint past S${count}; saving sends it back to the backlog.`
      : `${n} tasks sit in a sprint past S${count}; saving sends them back to the backlog.`,
  cadenceSaved: (count: number, weeks: number, from: string, cap: number, back: number) =>
    `${count} sprints of ${weeks} ${weeks > 1 ? "weeks" : "week"} from ${from}, ${cap} points each.` +
    (back > 0 ? ` ${back === 1 ? "1 task went" : `${back} tasks went`} back to the backlog.` : ""),

  syncWhat: { jira: "epics · issues · sprints", linear: "projects · issues · cycles" } as Record<string, string>,
  toolName: { jira: "Jira", linear: "Linear" } as Record<string, string>,
  syncPending: (key: string, n: number, last: string) => `${key} · ${n} pending · last ${last}`,
  syncInSync: (key: string, last: string) => `${key} · in sync · ${last}`,
  readyToSync: "ready to sync",
  connectMcp: "connect via MCP",
  syncNow: "Sync now",
  synced: "Synced",
  connect: "Connect",
  addRoadmapAgent: "Add a Roadmap agent first.",
  addServer: (tool: string) => `Add the ${tool} server to the Roadmap agent, then sync from here.`,
  syncReason: (name: string, tool: string) => `sync ${name} to ${tool}`,
  syncStarted: (tool: string) => `${tool} sync started through the Roadmap agent.`,

  deleteProgramTitle: (name: string) => `Delete ${name}?`,
  goWithIt: " go with it. This cannot be undone.",
  goesWithIt: " goes with it. This cannot be undone.",
  cannotUndo: "This cannot be undone.",
  liveLinks: (n: number) =>
    n === 1
      ? `${n} link you shared is still live. It is withdrawn first, so nobody is left holding a page for a plan that no longer exists. If that fails, nothing is deleted.`
      : `${n} links you shared are still live. They are withdrawn first, so nobody is left holding a page for a plan that no longer exists. If that fails, nothing is deleted.`,
  nothingShared: "Nothing you have shared points at this program.",
  notDeleted: (name: string, title: string, error: string) => `${name} was not deleted: “${title}” could not be withdrawn. ${error}`,
  deleted: (name: string, withdrawn: number) => `${name} deleted.${withdrawn > 0 ? ` ${plural(withdrawn, "shared link")} withdrawn.` : ""}`,
} as const;

export const PROGRAM_TEXT = {
  contextReason: (name: string, title: string) => `new context for ${name}: ${title}`,
  contextAdded: (title: string) => `“${title}” added. The Roadmap agent is reading it; its draft plan comes back for your approval.`,
  contextAddedNoAgent: (title: string) => `“${title}” added. Add a Roadmap agent to turn it into a plan.`,
  stillReading: (name: string) => `Still reading ${name}…`,
  pasteFirst: "Paste the document or choose a file first.",
  contextRemoved: (title: string) => `“${title}” removed from the program.`,
  draftReason: (name: string) => `draft a plan for ${name}`,
  drafting: "The Roadmap agent is drafting. Its plan comes back here for your approval.",
  languageSet: (name: string, language: string) => `${name} will be planned in ${language}. You can change it in Context.`,
  noApprovalCard: "That draft has no approval card; run the Roadmap agent again.",
  approved: (v: unknown) => `Roadmap v${v} is live. Place the tasks into sprints in Planning.`,
  discarded: "Draft discarded. The plan you had is untouched.",
  namePerson: "Name the person first.",
  personNeedsName: "A person needs a name.",
  personAdded: (name: string) => `${name} is on the team. Assign them tasks from Tasks or here.`,
  personUpdated: (name: string) => `${name} updated.`,
  personRemoved: (name: string) => `${name} removed; their tasks are unassigned.`,
  owned: (title: string, name: string) => `${title} is ${name}'s.`,
  unowned: (title: string) => `${title} is unassigned again.`,
  sayRisk: "Say what the risk is.",
  riskLogged: "Risk logged. It goes into the next stakeholder update.",
  risksReason: (name: string) => `find risks in ${name}`,
  risksAsked: "The agent is looking for risks. What it finds comes back for your OK.",
} as const;
