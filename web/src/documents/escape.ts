// Making workspace text and colours safe for the place they land in a document.
import { stripLightDark } from "../model/core/colours";

const HTML_ENTITIES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** Text for an HTML text node or a quoted attribute; a missing value is empty. */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(/[&<>"']/g, (c) => HTML_ENTITIES[c]!);
}

/**
 * Text for one line of Markdown: what would start markup or raw HTML is backslash-escaped and
 * line breaks become spaces, so a title can neither open a list nor carry a tag.
 */
export function escapeMarkdown(value: unknown): string {
  if (value === null || value === undefined) return "";
  const line = String(value).replace(/\r\n|\r|\n/g, " ");
  const inline = line.replace(/[\\`*_[\]<>&|~]/g, "\\$&");
  // A line that starts with a heading, quote, list or rule marker would turn into one.
  return inline.replace(/^(\s*)([#>+=-]|\d+[.)])/, (_, space: string, mark: string) =>
    /^\d/.test(mark) ? `${space}${mark.slice(0, -1)}\\${mark.slice(-1)}` : `${space}\\${mark}`,
  );
}

const HEX_COLOUR = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;

/** A stored colour as a plain hex colour, or the fallback: nothing else may reach a style. */
export function safeColour(value: unknown, fallback: string): string {
  if (typeof value !== "string") return fallback;
  const plain = stripLightDark(value).trim();
  return HEX_COLOUR.test(plain) ? plain.toLowerCase() : fallback;
}

const LIGHT_DARK = /^\s*light-dark\(([^(),]*),([^(),]*)\)\s*$/;

/**
 * A stored colour for the page's own styles, by the documents' check: a plain hex colour, or a
 * light-dark pair of two (the dark theme's form); anything else is the fallback.
 */
export function pageColour(value: unknown, fallback: string): string {
  if (typeof value !== "string") return fallback;
  const pair = LIGHT_DARK.exec(value);
  if (!pair) return safeColour(value, fallback);
  const light = safeColour(pair[1], "");
  const dark = safeColour(pair[2], "");
  return light && dark ? `light-dark(${light}, ${dark})` : fallback;
}
