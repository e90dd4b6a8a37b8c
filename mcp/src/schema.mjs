// Argument schemas (a small subset of JSON Schema) and the one check every tool
// call passes before its handler runs. Texts and lists without a stated bound
// get a default one, so no call can push an unbounded value into the file.
import { ID_PATTERN, isPlainId } from "./ids.mjs";
import { HALF_CHARACTER, isWholeText } from "./json-text.mjs";
import { isDateText, isTimeText } from "./times.mjs";
import { ToolError } from "./tool-error.mjs";

export const DEFAULT_MAX_TEXT = 4000;
export const DEFAULT_MAX_ITEMS = 500;

export const S = {
  id: (description) => ({ type: "string", pattern: ID_PATTERN, "x-kind": "id", ...(description && { description }) }),
  text: (maxLength = DEFAULT_MAX_TEXT, description) => ({ type: "string", maxLength, ...(description && { description }) }),
  line: (description) => ({ type: "string", minLength: 1, maxLength: 500, ...(description && { description }) }),
  date: (description) => ({ type: "string", pattern: "^\\d{4}-\\d{2}-\\d{2}$", format: "date", ...(description && { description }) }),
  time: (description) => ({ type: "string", maxLength: 40, "x-kind": "time", ...(description && { description }) }),
  bool: (description) => ({ type: "boolean", ...(description && { description }) }),
  int: (minimum, maximum, description) => ({ type: "integer", minimum, maximum, ...(description && { description }) }),
  num: (minimum, maximum) => ({ type: "number", minimum, maximum }),
  oneOf: (values, description) => ({ type: "string", enum: values, ...(description && { description }) }),
  list: (items, maxItems = DEFAULT_MAX_ITEMS, description) => ({ type: "array", items, maxItems, ...(description && { description }) }),
  obj: (properties, required = [], extra = {}) => ({
    type: "object",
    properties,
    required,
    additionalProperties: false,
    ...extra,
  }),
  nullable: (schema) => ({ ...schema, type: [schema.type, "null"] }),
};

const TYPE_WORDS = {
  string: "text",
  number: "a number",
  integer: "a whole number",
  boolean: "true or false",
  object: "an object",
  array: "a list",
  null: "null",
};

function typeOf(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  if (typeof value === "number") return Number.isInteger(value) ? "integer" : "number";
  return typeof value;
}

function matchesType(value, type) {
  const t = typeOf(value);
  return t === type || (type === "number" && t === "integer");
}

function fail(path, what) {
  throw new ToolError(`The argument ${path || "list"} ${what}.`);
}

// A key of the schema's own, never one that Object.prototype carries
// ("constructor", "toString").
const own = (object, key) => (object && Object.hasOwn(object, key) ? object[key] : undefined);

// Throws a ToolError naming the first argument that does not fit the schema.
export function checkValue(schema, value, path = "") {
  if (!schema) return;
  const types = schema.type === undefined ? null : [].concat(schema.type);
  if (types && !types.some((t) => matchesType(value, t))) {
    fail(path, `must be ${types.map((t) => TYPE_WORDS[t] ?? t).join(" or ")}`);
  }
  if (value === null) return;
  if (schema.enum && !schema.enum.includes(value)) fail(path, `must be one of ${schema.enum.join(", ")}`);
  if (typeof value === "string") {
    if (!isWholeText(value)) fail(path, HALF_CHARACTER);
    const max = schema.maxLength ?? DEFAULT_MAX_TEXT;
    if (value.length > max) fail(path, `is longer than ${max} characters`);
    if (schema.minLength && value.length < schema.minLength) fail(path, "must not be empty");
    if (schema["x-kind"] === "id" && !isPlainId(value)) fail(path, "must be a plain id (letters, digits, '-', '_', '.', ':')");
    else if (schema["x-kind"] === "time" && !isTimeText(value))
      fail(path, "must be a time with its offset, such as 2026-12-15T09:00:00+01:00");
    else if (schema.format === "date" && !isDateText(value)) fail(path, "must be a date YYYY-MM-DD");
    else if (schema.pattern && !new RegExp(schema.pattern).test(value)) fail(path, "has the wrong form");
  }
  if (typeof value === "number") {
    if (!Number.isFinite(value)) fail(path, "must be a finite number");
    if (schema.minimum !== undefined && value < schema.minimum) fail(path, `must be at least ${schema.minimum}`);
    if (schema.maximum !== undefined && value > schema.maximum) fail(path, `must be at most ${schema.maximum}`);
  }
  if (Array.isArray(value)) {
    const max = schema.maxItems ?? DEFAULT_MAX_ITEMS;
    if (value.length > max) fail(path, `has more than ${max} entries`);
    if (schema.minItems && value.length < schema.minItems) fail(path, `needs at least ${schema.minItems} entries`);
    value.forEach((item, i) => checkValue(schema.items, item, `${path}[${i}]`));
  }
  if (typeOf(value) === "object") {
    for (const key of schema.required ?? []) {
      if (own(value, key) === undefined) fail(path ? `${path}.${key}` : key, "is required");
    }
    for (const [key, item] of Object.entries(value)) {
      // The key itself stays out of the sentence: it could not be stored either.
      if (!isWholeText(key))
        throw new ToolError(path ? `The argument ${path} has a key that ${HALF_CHARACTER}.` : `An argument's name ${HALF_CHARACTER}.`);
      const sub = path ? `${path}.${key}` : key;
      const known = own(schema.properties, key);
      if (known) checkValue(known, item, sub);
      else if (schema.additionalProperties === false) fail(sub, "is not known to this tool");
      else if (typeof schema.additionalProperties === "object") checkValue(schema.additionalProperties, item, sub);
      else checkValue({}, item, sub);
    }
  }
}

// The schema as clients see it: without this server's own `x-` keys.
export function publicSchema(schema) {
  if (Array.isArray(schema)) return schema.map(publicSchema);
  if (schema === null || typeof schema !== "object") return schema;
  return Object.fromEntries(
    Object.entries(schema)
      .filter(([k]) => !k.startsWith("x-"))
      .map(([k, v]) => [k, publicSchema(v)]),
  );
}
