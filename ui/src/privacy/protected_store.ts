import { invoke } from "../bridge/ipc";

// The user's protected per-user store (the desktop's secret service), for values that must never
// sit in clear in local storage. A read answers null only when there is no such secret; a locked,
// refusing or silent keyring rejects (the native side gives up on a silent one after 20 s), and so
// does a desktop without the service at all.
export const protected_store = {
  get: (key: string) => invoke<string | null>("secret.get", { key }).then((v) => (typeof v === "string" ? v : null)),
  set: (key: string, value: string) => invoke("secret.set", { key, value }).then(() => undefined),
  delete: (key: string) => invoke("secret.delete", { key }).then(() => undefined),
};

// No secret service on this desktop: values can only live in memory. Any other refusal means the
// keyring is there and holds them out of reach for now, so nothing may be made anew in their place.
export function store_missing(e: unknown): boolean {
  return String(e).startsWith("protected store unavailable");
}

// The warning, once per run, that values of one kind are kept in memory only because the
// protected store is not there.
export function memory_only_notice(what: string): (e: unknown) => void {
  let reported = false;
  return (e) => {
    if (reported) return;
    reported = true;
    console.warn(`[Kiv] protected store unavailable; ${what} kept in memory for this run`, e);
  };
}
