// The task-id rule every side shares, from one case table.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { nextTaskId } from "../src/tools/roadmap.mjs";

const cases = JSON.parse(readFileSync(new URL("../../tests/cases/next_task_id.json", import.meta.url), "utf8"));

test("the next task id follows the shared case table", () => {
  for (const c of cases) assert.equal(nextTaskId(c.tasks), c.next, c.name);
});
