// The publishing panel of Setup: what the publishing status says in words.
import { PLATFORM_WORDS as W } from "../../platform-words";
import type { PublishingStatus } from "../core/records";

export const PUBLISHING_PANEL_TEXT = {
  title: "Publishing",
  about: `A program page, update or deck can be shared with named people, who sign in with Google to read it. Nothing else leaves ${W.thisComputer}, and you can withdraw a link at any time.`,
  unavailable: "This build has no Google client, so publishing is unavailable. ",
};

export interface PublishingPanelModel {
  who: string;
  unavailable: string | null;
}

export function publishingPanel(status: PublishingStatus | null): PublishingPanelModel {
  const email = typeof status?.account?.email === "string" && status.account.email ? status.account.email : "your account";
  const signedIn = status?.signedIn === true;
  const missing = typeof status?.missing === "string" ? status.missing : "";
  return {
    who: signedIn ? `as ${email}` : "sign in at the foot of the sidebar",
    unavailable: status && status.configured !== true && !signedIn ? PUBLISHING_PANEL_TEXT.unavailable + missing : null,
  };
}
