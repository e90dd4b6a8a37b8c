// Loaded on first use: desktop notifications.
import { invoke } from "./invoker";

export async function notify(title: string, body: string): Promise<void> {
  await invoke("plugin:notification|notify", { title, body });
}
