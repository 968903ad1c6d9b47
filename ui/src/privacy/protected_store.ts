import { invoke } from "../bridge/ipc";

// The user's protected per-user store (the desktop's secret service), for values that must never
// sit in clear in local storage. Each call rejects with the native error when the service is
// unavailable.
export const protected_store = {
  get: (key: string) => invoke<string | null>("secret.get", { key }).then((v) => (typeof v === "string" ? v : null)),
  set: (key: string, value: string) => invoke("secret.set", { key, value }).then(() => undefined),
  delete: (key: string) => invoke("secret.delete", { key }).then(() => undefined),
};

// A keyring that is locked or has no default collection may ask the user first, or, with nobody
// to ask, never answer.
export const PROTECTED_READ_TIMEOUT_MS = 20000;

function within<T>(p: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject("no answer from the protected store"), ms);
    p.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e: unknown) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}

// A read that gives up on a keyring that has not answered in time; it rejects then, as it does
// when the service refuses.
export function read_protected(key: string, ms = PROTECTED_READ_TIMEOUT_MS): Promise<string | null> {
  return within(protected_store.get(key), ms);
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
