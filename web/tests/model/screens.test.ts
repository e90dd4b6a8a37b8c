import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { SCREENS } from "../../src/model/shell/screens";
import { ICONS } from "../../src/screens/shell/icons";
import { SCREEN_VIEWS } from "../../src/screens/shell/screen-views";

// The view names the front end, the tool server and the screen benchmark share.
const views = JSON.parse(readFileSync(join(__dirname, "../../../contract/views.json"), "utf8")) as {
  sidebar: string[];
  inner: string[];
  modes: string[];
};

describe("the screen registry", () => {
  it("has the screens of contract/views.json: the sidebar's in its order, then the inner ones", () => {
    expect(SCREENS.filter((s) => "nav" in s).map((s) => s.id)).toEqual(views.sidebar);
    expect(SCREENS.filter((s) => !("nav" in s)).map((s) => s.id)).toEqual(views.inner);
    for (const mode of views.modes) expect(SCREENS.map((s) => s.id)).not.toContain(mode);
  });

  it("gives every screen a view, every sidebar entry an icon and the Go entries their own places", () => {
    expect(Object.keys(SCREEN_VIEWS).sort()).toEqual(SCREENS.map((s) => s.id).sort());
    for (const s of SCREENS) if ("nav" in s) expect(ICONS[s.nav.icon], s.id).toBeDefined();
    const places = SCREENS.flatMap((s) => ("go" in s ? [s.go.place] : []));
    expect([...places].sort((a, b) => a - b)).toEqual(places.map((_, i) => i));
  });
});
