// The page's entry: as small as it can be, so the workspace load is sent before the rest
// of the page is fetched and parsed; the app follows in its own chunk.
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
import "./styles/names.css";
import "./styles/godseye.css";

import { startFirstLoad } from "./app/first-load";
import { installImmediate } from "./app/immediate";
import { inDesktopShell } from "./bridge/invoke";
import { nativeApi } from "./bridge/native-api";
import { applyThemeMode, readStoredMode } from "./theme/mode";

// React, which comes with the app's chunk, looks for it as its scheduler is imported.
installImmediate();

// In the window the api is the native table, which needs nothing else; the preview's
// sample workspace comes with the app.
if (inDesktopShell) startFirstLoad(nativeApi);

// The stored mode before the first paint, so the page opens in the right colours.
applyThemeMode(readStoredMode());

// The app's chunk is parsed on this thread: imported at once, its parse would hold back the
// command invoker, and with it the load. So in the window it is imported once the
// invoker is in, and the load has been handed to the shell.
const startApp = () => void import("./app/start").then((app) => app.start());
if (inDesktopShell) void import("./plugins/invoker").then(() => setTimeout(startApp, 0), startApp);
else startApp();
