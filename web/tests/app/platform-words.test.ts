// No text of this build names a Mac's facilities: every string literal the page and the native
// side hold is read from their sources (comments left out) and checked for the Mac's words.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const ROOT = join(__dirname, "../../..");
const MAC_WORDS =
  /\b(?:this|your|the|This|Your|The) Mac\b|\bMac’s\b|\bMac's\b|\bmacOS\b|Touch ID|Keychain|⌘|\bTerminal\b|\bFinder\b|System Settings|System Preferences/;

function files(dir: string, ends: readonly string[]): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...files(path, ends));
    else if (ends.some((e) => name.endsWith(e))) out.push(path);
  }
  return out;
}

/** The string literals of a C++ or TypeScript source, with their line numbers; comments skipped. */
export function stringLiterals(source: string): { line: number; text: string }[] {
  const out: { line: number; text: string }[] = [];
  let i = 0;
  let line = 1;
  while (i < source.length) {
    const c = source[i]!;
    if (c === "\n") line += 1;
    if (c === "/" && source[i + 1] === "/") {
      while (i < source.length && source[i] !== "\n") i += 1;
      continue;
    }
    if (c === "/" && source[i + 1] === "*") {
      const end = source.indexOf("*/", i + 2);
      const stop = end < 0 ? source.length : end + 2;
      line += source.slice(i, stop).split("\n").length - 1;
      i = stop;
      continue;
    }
    if (c === '"' || c === "`" || (c === "'" && !/\w/.test(source[i - 1] ?? ""))) {
      const start = line;
      let j = i + 1;
      while (j < source.length && source[j] !== c) {
        if (source[j] === "\\") j += 1;
        else if (source[j] === "\n") {
          line += 1;
          if (c !== "`") break;
        }
        j += 1;
      }
      out.push({ line: start, text: source.slice(i + 1, j) });
      i = j + 1;
      continue;
    }
    i += 1;
  }
  return out;
}

function macWordsIn(dir: string, ends: readonly string[]): string[] {
  const found: string[] = [];
  for (const path of files(join(ROOT, dir), ends)) {
    for (const { line, text } of stringLiterals(readFileSync(path, "utf8"))) {
      // Code inside a template's ${…} is no text.
      if (MAC_WORDS.test(text.replace(/\$\{[^}]*\}/g, ""))) found.push(`${relative(ROOT, path)}:${line}: ${text}`);
    }
  }
  return found;
}

describe("platform words", () => {
  it("reads literals and skips comments", () => {
    const source = "a = \"on this Mac\"; // the Mac\n/* Touch ID */ b = `Ctrl+${k}`; c = '⌘';";
    expect(stringLiterals(source).map((s) => s.text)).toEqual(["on this Mac", "Ctrl+${k}", "⌘"]);
  });

  it.each([
    ["the page", "web/src", [".ts", ".tsx"]],
    ["the native side", "src", [".cpp", ".h"]],
    ["the application configuration", "app-config", [".json"]],
  ])("%s names no Mac facility", (_what, dir, ends) => {
    expect(macWordsIn(dir, ends)).toEqual([]);
  });
});
