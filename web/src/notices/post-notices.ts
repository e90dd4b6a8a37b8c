// Desktop notices for what is waiting, through the shell's notification plugin.
import { inDesktopShell } from "../bridge/invoke";
import { inQuietHours, noticeBatch, type InboxItem } from "../model/commitments/notices";
import type { RulesSetting } from "../model/core/records";

export type NoticePermission = "granted" | "denied" | "unavailable";

export interface Notifier {
  isPermissionGranted(): Promise<boolean>;
  requestPermission(): Promise<string>;
  notify(title: string, body: string): Promise<void>;
}

/** The shell's notification chunk; null in a plain browser or when it cannot be loaded. */
export async function loadNotifier(): Promise<Notifier | null> {
  if (!inDesktopShell) return null;
  try {
    return await import("../plugins/notification");
  } catch {
    return null;
  }
}

export async function noticePermission(ask: boolean, load: () => Promise<Notifier | null> = loadNotifier): Promise<NoticePermission> {
  const notifier = await load();
  if (!notifier) return "unavailable";
  try {
    if (await notifier.isPermissionGranted()) return "granted";
    if (!ask) return "denied";
    return (await notifier.requestPermission()) === "granted" ? "granted" : "denied";
  } catch {
    return "unavailable";
  }
}

export interface PostOptions {
  focused: boolean;
  rules: RulesSetting | undefined;
  /** Milliseconds; its hour and minute in the machine's zone decide the quiet hours. */
  now: number;
}

export async function postNotices(
  items: readonly InboxItem[],
  { focused, rules, now }: PostOptions,
  load: () => Promise<Notifier | null> = loadNotifier,
): Promise<number> {
  if (items.length === 0 || focused) return 0;
  const local = new Date(now);
  if (inQuietHours(local.getHours() * 60 + local.getMinutes(), rules?.quietStart, rules?.quietEnd)) return 0;
  if ((await noticePermission(true, load)) !== "granted") return 0;
  const notifier = await load();
  if (!notifier) return 0;
  let posted = 0;
  for (const notice of noticeBatch(items)) {
    try {
      await notifier.notify(notice.title, notice.body);
      posted += 1;
    } catch {
      // one that cannot be shown is skipped
    }
  }
  return posted;
}
