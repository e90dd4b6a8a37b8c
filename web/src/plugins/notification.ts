// Loaded on first use: desktop notifications.
import { invoke } from "./invoker";

export async function notify(title: string, body: string): Promise<void> {
  await invoke("plugin:notification|notify", { title, body });
}

export async function isPermissionGranted(): Promise<boolean> {
  return (await invoke("plugin:notification|is_permission_granted", {})) === true;
}

export async function requestPermission(): Promise<string> {
  return String(await invoke("plugin:notification|request_permission", {}));
}
