// Loaded on first use: restarting the application (exit is not granted to the page).
import { invoke } from "./invoker";

export async function restart(): Promise<void> {
  await invoke("plugin:process|restart", {});
}
