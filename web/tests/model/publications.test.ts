import { DateTime } from "luxon";
import { describe, expect, it, vi } from "vitest";
import { exportProgramWorkbook, lastTwoSegments, publishDocument, type PublishDeps } from "../../src/model/plans/program-exports";
import { editedLines, hasChanges, weekOf } from "../../src/model/plans/program-updates";
import {
  countLine,
  earlierViewers,
  isLivePublication,
  linkDays,
  linkLine,
  liveLabel,
  parseAddresses,
} from "../../src/model/plans/publications";
import { publishingPanel } from "../../src/model/setup/publishing-panel";
import type { PublicationDoc, RoadmapDoc, WorkspaceState } from "../../src/model/core/records";

const NOW = Date.parse("2026-01-05T12:00:00Z");
const pub = (over: Partial<PublicationDoc>): PublicationDoc => ({
  id: "p",
  roadmapId: "rm",
  kind: "page",
  title: "T",
  url: "https://x",
  viewers: ["a@x.io"],
  expiresAt: "2026-02-01T00:00:00Z",
  revokedAt: null,
  sort: 1,
  ...over,
});
const ws = (over: Partial<WorkspaceState>) =>
  ({ publications: [], program_updates: [], roadmaps: [], companies: [], ...over }) as unknown as WorkspaceState;

describe("addresses and the count line", () => {
  it.each([
    ["Ana@X.io, ana@x.io;\n  bo@y.org ", ["ana@x.io", "ana@x.io", "bo@y.org"], "3 people · polkit confirmation before it goes"],
    ["solo@x.io\n\n ,;", ["solo@x.io"], "1 person · polkit confirmation before it goes"],
    ["  \n , ", [], "0 people · polkit confirmation before it goes"],
  ])("%j", (text, list, line) => {
    expect(parseAddresses(text)).toEqual(list);
    expect(countLine(parseAddresses(text).length)).toBe(line);
  });

  it("reads the link's days, 90 when not a number", () => {
    expect([linkDays("7"), linkDays("365"), linkDays(""), linkDays("soon"), linkDays(null)]).toEqual([7, 365, 90, 90, 90]);
  });

  it("offers the distinct viewers of every earlier link of the program", () => {
    const state = ws({
      publications: [
        pub({ id: "1", sort: 1, viewers: ["a@x.io", "b@x.io"] }),
        pub({ id: "2", sort: 2, viewers: ["b@x.io", "c@x.io"] }),
        pub({ id: "3", roadmapId: "other", viewers: ["z@x.io"] }),
      ],
    });
    expect(earlierViewers(state, "rm")).toBe("a@x.io\nb@x.io\nc@x.io");
  });
});

describe("live links", () => {
  it.each([
    ["live", pub({}), true, "page · 1 reader · until Feb 1"],
    ["withdrawn", pub({ revokedAt: "2026-01-02T00:00:00Z", viewers: ["a", "b"] }), false, "page · 2 readers · withdrawn"],
    ["expired", pub({ expiresAt: "2026-01-05T11:59:59Z" }), false, "page · 1 reader · until Jan 5"],
    ["no expiry", pub({ expiresAt: undefined }), false, "page · 1 reader · until —"],
  ])("%s", (_name, p, live, line) => {
    expect(isLivePublication(p, NOW)).toBe(live);
    expect(linkLine(p, "UTC")).toBe(line);
  });

  it("counts only the live ones", () => {
    expect(liveLabel([pub({}), pub({ revokedAt: "x" }), pub({ expiresAt: "2025-12-01T00:00:00Z" }), pub({ id: "q" })], NOW)).toBe("2 live");
  });
});

describe("update edits", () => {
  const stored = { shipped: ["A", "B"], next: [], risks: ["R"], asks: [] };
  it.each([
    ["the same lines with blanks and spaces", { shipped: "  A\n\nB  \n", next: "\n", risks: "R", asks: "" }, false],
    ["a changed line", { shipped: "A\nB!", next: "", risks: "R", asks: "" }, true],
    ["a line added", { shipped: "A\nB", next: "N", risks: "R", asks: "" }, true],
    ["a line removed", { shipped: "A", next: "", risks: "R", asks: "" }, true],
  ])("%s", (_name, texts, changed) => {
    expect(hasChanges(stored, texts)).toBe(changed);
  });

  it("reads the lines back trimmed", () => {
    expect(editedLines({ shipped: " x \n\n y", next: "", risks: "  ", asks: "z" })).toEqual({
      shipped: ["x", "y"],
      next: [],
      risks: [],
      asks: ["z"],
    });
  });

  it.each([
    ["2026-01-11T23:30", "UTC", "Week of Jan 5"],
    ["2026-01-05T00:10", "Pacific/Kiritimati", "Week of Jan 5"],
    ["2026-03-30T01:00", "Europe/Berlin", "Week of Mar 30"],
  ])("names the Monday of %s in %s", (iso, zone, label) => {
    expect(weekOf(DateTime.fromISO(iso, { zone }))).toBe(label);
  });
});

describe("publishing", () => {
  const program = { id: "rm", co: "co1", name: "Q4 Launch!" } as RoadmapDoc;
  const target = { kind: "page" as const, title: "Q4 Launch!", html: () => "<p>page</p>" };
  const deps = (over: Partial<PublishDeps> = {}) => {
    const toasts: string[] = [];
    const d: PublishDeps & { toasts: string[] } = {
      publishDocument: vi.fn(async () => ({
        id: "pub-1",
        url: "https://read/p/1",
        viewers: ["a@x.io", "b@x.io"],
        expiresAt: "2026-04-05T12:00:00Z",
      })),
      put: vi.fn(async () => undefined),
      copyText: vi.fn(async () => undefined),
      toast: (t) => toasts.push(t),
      nowMs: () => NOW,
      toasts,
      ...over,
    };
    return d;
  };

  it("sends the document, keeps the record and puts the link on the clipboard", async () => {
    const d = deps();
    expect(await publishDocument(d, target, { addresses: "A@x.io; b@x.io", days: "30" }, program, { id: "co1", short: "Acme" })).toBe(true);
    expect(d.publishDocument).toHaveBeenCalledWith({
      kind: "page",
      title: "Q4 Launch!",
      html: "<p>page</p>",
      program: "Q4 Launch!",
      company: "Acme",
      viewers: ["a@x.io", "b@x.io"],
      expiresInDays: 30,
    });
    expect(d.put).toHaveBeenCalledWith("publications", {
      id: "pub-1",
      roadmapId: "rm",
      co: "co1",
      kind: "page",
      title: "Q4 Launch!",
      url: "https://read/p/1",
      viewers: ["a@x.io", "b@x.io"],
      expiresAt: "2026-04-05T12:00:00Z",
      createdAt: "2026-01-05T12:00:00.000Z",
      revokedAt: null,
      sort: NOW,
    });
    expect(d.copyText).toHaveBeenCalledWith("https://read/p/1");
    expect(d.toasts).toEqual(["Published for 2 people. The link is on your clipboard."]);
  });

  it("says where the link is when the clipboard refuses it, and keeps a reply without list or expiry live", async () => {
    const d = deps({
      copyText: async () => Promise.reject(new Error("denied")),
      publishDocument: async () => ({ id: "pub-2", url: "https://read/p/2" }),
    });
    expect(await publishDocument(d, target, { addresses: "a@x.io", days: "x" }, program, null)).toBe(true);
    const record = vi.mocked(d.put).mock.calls[0]![1] as PublicationDoc;
    expect(record).toMatchObject({ viewers: ["a@x.io"], expiresAt: "2026-04-05T12:00:00.000Z" });
    expect(isLivePublication(record, NOW)).toBe(true);
    expect(d.toasts).toEqual(["Published for 1 person. Copy the link from Shared links."]);
  });

  it("refuses without addresses, and keeps nothing when the call fails", async () => {
    const d = deps({ publishDocument: vi.fn(async () => Promise.reject(new Error("Error: Publishing needs your polkit confirmation."))) });
    expect(await publishDocument(d, target, { addresses: " ;, ", days: "90" }, program, null)).toBe(false);
    expect(await publishDocument(d, target, { addresses: "a@x.io", days: "90" }, program, null)).toBe(false);
    expect(d.publishDocument).toHaveBeenCalledTimes(1);
    expect(d.put).not.toHaveBeenCalled();
    expect(d.toasts).toEqual(["Name at least one person who may read it.", "Publishing needs your polkit confirmation."]);
  });

  it("gives the live link when its record cannot be kept", async () => {
    const d = deps({ put: async () => Promise.reject(new Error("disk full")) });
    expect(await publishDocument(d, target, { addresses: "a@x.io", days: "90" }, program, null)).toBe(true);
    expect(d.copyText).not.toHaveBeenCalled();
    expect(d.toasts).toHaveLength(1);
    expect(d.toasts[0]).toContain("https://read/p/1");
    expect(d.toasts[0]).toContain("live");
  });
});

describe("the workbook export", () => {
  it.each([
    ["/home/me/.local/share/zarn/exports/q4-launch-2026-01-05.xlsx", "exports/q4-launch-2026-01-05.xlsx"],
    ["C:\\Users\\me\\exports\\x.xlsx", "exports/x.xlsx"],
    ["x.xlsx", "x.xlsx"],
  ])("shows %s as %s", (path, shown) => expect(lastTwoSegments(path)).toBe(shown));

  it("names the file, sends the sheets and toasts the saved place or the failure", async () => {
    const toasts: string[] = [];
    const program = { id: "rm", name: "Q4 Launch!" } as RoadmapDoc;
    const exportWorkbook = vi.fn(async (_name: string, _sheets: unknown) => "/d/exports/q4-launch-2026-01-05.xlsx");
    const deps = { exportFile: vi.fn(), exportWorkbook, toast: (t: string) => toasts.push(t) };
    await exportProgramWorkbook(deps, ws({ roadmaps: [program] }), program, new Date(NOW));
    expect(exportWorkbook.mock.calls[0]![0]).toBe("q4-launch-2026-01-05.xlsx");
    expect(Array.isArray(exportWorkbook.mock.calls[0]![1])).toBe(true);
    exportWorkbook.mockRejectedValueOnce(new Error("Error: the disk is full"));
    await exportProgramWorkbook(deps, ws({ roadmaps: [program] }), program, new Date(NOW));
    expect(toasts).toEqual(["Q4 Launch! exported. exports/q4-launch-2026-01-05.xlsx", "the disk is full"]);
  });
});

describe("the publishing panel", () => {
  it.each([
    [{ configured: true, signedIn: true, account: { email: "me@x.io" } }, "as me@x.io", null],
    [{ configured: true, signedIn: true, account: null }, "as your account", null],
    [{ configured: true, signedIn: false }, "sign in at the foot of the sidebar", null],
    [
      { configured: false, signedIn: false, missing: "This build has no Google client configured." },
      "sign in at the foot of the sidebar",
      "This build has no Google client, so publishing is unavailable. This build has no Google client configured.",
    ],
    [{ configured: false, signedIn: true, account: { email: "me@x.io" } }, "as me@x.io", null],
  ])("%j", (status, who, unavailable) => {
    expect(publishingPanel(status)).toEqual({ who, unavailable });
  });
});
