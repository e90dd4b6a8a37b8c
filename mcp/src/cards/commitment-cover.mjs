// A meeting counted as the time a commitment's work gets done (`propose_meeting_link`):
// approved, the app records the meeting on the commitment.
import { meetingSpan, quoted } from "../effects.mjs";

export default {
  kind: "commitment-cover",
  filedBy: "propose_meeting_link",
  carriedOutBy: "app",

  effect({ event, commitment }, zone) {
    return [
      `Counts ${quoted(event.title)} (${meetingSpan(event, zone)}) as the time for ${quoted(commitment.text)}; no focus block is planned for it.`,
    ];
  },
};
