import "@fontsource/dm-sans/400.css";
import "@fontsource/dm-sans/500.css";
import "@fontsource/dm-sans/600.css";
import "@fontsource/manrope/500.css";
import "@fontsource/manrope/600.css";
import "@fontsource/manrope/700.css";
import "@fontsource/manrope/800.css";
import "./styles/base.css";
import "./styles/app.css";
import "./styles/shell.css";
import "./styles/calendar.css";
import "./styles/commitments.css";
import "./styles/setup.css";
import "./styles/notes.css";
import "./styles/panel.css";
import "./styles/flow.css";
import "./styles/today.css";
import "./styles/agents.css";
import "./styles/lock.css";
import "./styles/update.css";
import "./styles/godseye.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { startFirstLoad } from "./app/first-load";
import { api } from "./bridge/api";
import { applyThemeMode, readStoredMode } from "./theme/mode";

// First, so that the answer is on its way while local storage is read below.
startFirstLoad(api);

// The stored mode before the first paint, so the page opens in the right colours.
applyThemeMode(readStoredMode());

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
