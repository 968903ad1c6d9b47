import { invoke } from "../bridge/ipc";

// The system's default-apps screen only lists a browser once it is registered, so a failed
// registration stops there instead of sending the user to a list without Kiv in it. The caller hears
// of a registration as soon as it succeeds, before the system's screen has opened.
export async function register_and_open_default_apps(onRegistered: () => void = () => {}): Promise<void> {
  try {
    await invoke("register_browser");
  } catch (e) {
    console.error("[Kiv] register_browser failed:", e);
    return;
  }
  onRegistered();
  try {
    await invoke("open_default_apps_settings");
  } catch (e) {
    console.error("[Kiv] open_default_apps_settings failed:", e);
  }
}
