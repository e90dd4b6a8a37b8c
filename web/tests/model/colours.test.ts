import { describe, expect, it } from "vitest";
import {
  companyPalettes,
  darkColourMap,
  darkenWorkspaceColours,
  darkVariant,
  firstHexColour,
  lightDarkPair,
  nextAppearance,
  stripLightDark,
} from "../../src/model/core/colours";
import { COMPANIES, ws } from "../fixtures/workspace";

describe("darkVariant", () => {
  it.each([
    // from the fixed map, short forms doubled first, alpha kept
    ["#F8F9F6", "#111713"],
    ["#fff", "#18201b"],
    ["#306950cc", "#7fbf99cc"],
    ["#fffc", "#18201bcc"],
    ["#3068", "#000000da"],
    // alpha with a dark colour becomes black with more alpha
    ["#14261b40", "#00000066"],
    ["#000000ff", "#000000ff"],
    // saturated middle tones
    ["#3d8f7c", "#87c2b4"],
    ["#c0903a", "#c5a56d"],
    // everything else follows the lightness curve
    ["#eeecf6", "#1f1d28"],
    ["#000", "#f2f2f2"],
    ["#808080", "#9e9e9e"],
    // not a colour of the accepted lengths
    ["#12345", "#12345"],
    ["red", "red"],
  ])("%s → %s", (light, dark) => {
    expect(darkVariant(light)).toBe(dark);
  });

  it("maps every entry of the fixed table and writes lower-case hex", () => {
    expect(Object.keys(darkColourMap)).toHaveLength(23);
    for (const [light, dark] of Object.entries(darkColourMap)) expect(darkVariant(`#${light.toUpperCase()}`)).toBe(`#${dark}`);
    for (const p of companyPalettes) for (const c of [p.color, p.tint, p.mid, p.deep]) expect(darkVariant(c)).toMatch(/^#[0-9a-f]{6}$/);
  });

  it("writes pairs", () => {
    expect(lightDarkPair("#306950")).toBe("light-dark(#306950, #7fbf99)");
  });
});

describe("stripLightDark and darkenWorkspaceColours", () => {
  it("reduces hex pairs at any depth and leaves other pairs alone", () => {
    expect(stripLightDark("1px solid light-dark(#e6ebe5, #2a352e)")).toBe("1px solid #e6ebe5");
    expect(
      stripLightDark({ a: ["light-dark(#fff,#000)", { b: "light-dark(white, black)" }], c: "light-dark(var(--a), var(--b))", n: 3 }),
    ).toEqual({ a: ["#fff", { b: "light-dark(white, black)" }], c: "light-dark(var(--a), var(--b))", n: 3 });
  });

  it("wraps only exact hex fields of companies and dimensions, and strips back to the stored workspace", () => {
    const stored = ws({
      companies: [{ ...COMPANIES.acme, note: "#3d8f7c is our colour", prep: ["#fff"] }],
      roadmaps: [{ id: "rm", dimensions: [{ id: "D1", color: "#5b7fa6", name: "#1" }], tasks: [{ id: "T-01", title: "#abc" }] }],
      events: [{ id: "e", co: "acme", title: "#abc" }],
    });
    const frozen = JSON.parse(JSON.stringify(stored));
    const dark = darkenWorkspaceColours(stored);
    expect(dark.companies[0]).toMatchObject({ color: "light-dark(#3d8f7c, #87c2b4)", note: "#3d8f7c is our colour", prep: ["#fff"] });
    expect(dark.roadmaps[0]?.dimensions?.[0]).toEqual({ id: "D1", color: lightDarkPair("#5b7fa6"), name: "#1" });
    expect(dark.roadmaps[0]?.tasks?.[0]?.title).toBe("#abc");
    expect(dark.events).toBe(stored.events);
    expect(stored).toEqual(frozen);
    expect(stripLightDark(dark)).toEqual(frozen);
    // With a memo, a reload that kept the companies keeps their dark copy; a new list is darkened anew.
    const memo = {};
    const first = darkenWorkspaceColours(stored, memo);
    expect(darkenWorkspaceColours({ ...stored, events: [] }, memo).companies).toBe(first.companies);
    const renamed = darkenWorkspaceColours({ ...stored, companies: [{ ...COMPANIES.acme, name: "New" }] }, memo);
    expect(renamed.companies).not.toBe(first.companies);
    expect(renamed.companies[0]).toMatchObject({ name: "New", color: "light-dark(#3d8f7c, #87c2b4)" });
    expect(renamed.roadmaps).toBe(first.roadmaps);
  });

  it("finds the first hex of a plain or paired colour", () => {
    expect(firstHexColour("light-dark(#3D8F7C, #87c2b4)")).toBe("#3d8f7c");
    expect(firstHexColour("teal")).toBeNull();
  });
});

describe("nextAppearance", () => {
  it.each([
    ["light", "light", null],
    ["light", "dark", { mode: "dark" }],
    ["dark", "god", { mode: "god", back: "dark" }],
    ["god", "light", { mode: "light" }],
  ])("%s, picking %s", (current, picked, stored) => {
    expect(nextAppearance(current, picked)).toEqual(stored);
  });
});
