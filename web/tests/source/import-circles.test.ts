// No file of the page imports one that imports it back, however long the way round, type-only
// imports included: a circle is what keeps a room from being read, moved or tested on its own.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const SRC = join(__dirname, "../../src");
const SUFFIXES = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

/** The source files one file imports: static, dynamic, type-only and re-exports alike. */
function importsOf(file: string): string[] {
  const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, true);
  return importedFiles.flatMap(({ fileName }) => {
    if (!fileName.startsWith(".")) return [];
    const base = resolve(dirname(file), fileName);
    const found = SUFFIXES.map((s) => base + s).find((p) => existsSync(p) && statSync(p).isFile() && /\.tsx?$/.test(p));
    return found ? [found] : [];
  });
}

/** Each circle of the graph once, as the files along it (Tarjan's strongly connected parts). */
export function circles(graph: Map<string, string[]>): string[][] {
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const out: string[][] = [];
  const visit = (node: string) => {
    index.set(node, index.size);
    low.set(node, index.get(node)!);
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node)!, low.get(next)!));
      } else if (onStack.has(next)) low.set(node, Math.min(low.get(node)!, index.get(next)!));
    }
    if (low.get(node) !== index.get(node)) return;
    const part: string[] = [];
    let top: string;
    do {
      top = stack.pop()!;
      onStack.delete(top);
      part.push(top);
    } while (top !== node);
    if (part.length > 1 || (graph.get(node) ?? []).includes(node)) out.push(part.sort());
  };
  for (const node of [...graph.keys()].sort()) if (!index.has(node)) visit(node);
  return out;
}

describe("imports", () => {
  it("finds a circle of any length, a file importing itself, and none in a tree", () => {
    const g = (edges: Record<string, string[]>) => new Map(Object.entries(edges));
    expect(circles(g({ a: ["b"], b: ["c"], c: ["a"], d: ["a"] }))).toEqual([["a", "b", "c"]]);
    expect(circles(g({ a: ["a"], b: [] }))).toEqual([["a"]]);
    expect(circles(g({ a: ["b", "c"], b: ["c"], c: [] }))).toEqual([]);
  });

  it("make no circle in web/src", () => {
    const graph = new Map(sources(SRC).map((file) => [file, importsOf(file)]));
    const found = circles(graph).map((part) => part.map((file) => relative(SRC, file)));
    expect(found).toEqual([]);
  });
});
