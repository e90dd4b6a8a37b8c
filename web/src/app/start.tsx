// The app itself, loaded by the entry once the workspace load is on its way.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { api } from "../bridge/api";
import { inDesktopShell } from "../bridge/invoke";
import { AppRoot } from "./AppRoot";
import { loadFaces } from "./fonts";
import { startFirstLoad } from "./first-load";

export function start(): void {
  if (!inDesktopShell) startFirstLoad(api);
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
  // At once, while the workspace is still on its way: the first layout then finds them in.
  void loadFaces();
}
