// The screens open_screen may name, against the list the front end and the benchmark read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { tools } from "../src/tools/navigation.mjs";

const views = JSON.parse(readFileSync(new URL("../../contract/views.json", import.meta.url), "utf8"));

test("open_screen names the views of contract/views.json", () => {
  const shared = [...views.sidebar, ...views.inner, ...views.modes];
  const openScreen = tools.find((t) => t.name === "open_screen");
  assert.deepEqual(openScreen.inputSchema.properties.view.enum, shared);
});
