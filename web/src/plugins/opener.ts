// Loaded on first use: the opener plugin (links and the file manager).
import { invoke } from "./invoker";

export async function revealItemInDir(path: string): Promise<void> {
  await invoke("plugin:opener|reveal_item_in_dir", { path });
}
