// The lists the app, the page and this server share, read from contract/. An installed server
// finds the folder beside its own (share/zarn/contract), as it is in the source tree.
import { readFileSync } from "node:fs";

const read = (name) => JSON.parse(readFileSync(new URL(`../../contract/${name}`, import.meta.url), "utf8"));

const views = read("views.json");
/** Every screen open_screen may name: the sidebar's, the inner ones, the modes. */
export const VIEWS = Object.freeze([...views.sidebar, ...views.inner, ...views.modes]);

/** The workspace collections, in get_state's order. */
export const COLLECTIONS = Object.freeze(read("collections.json").collections);

/** The settings keys the workspace holds. */
export const SETTING_KEYS = Object.freeze(read("settings.json").keys);

/** The card kinds the company's Calendar agent carries out once approved. */
export const CALENDAR_CARD_KINDS = Object.freeze(read("calendar-cards.json").kinds);
