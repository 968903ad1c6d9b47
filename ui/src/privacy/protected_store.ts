import { invoke } from "../bridge/ipc";

// The user's protected per-user store (the desktop's secret service), for values that must never
// sit in clear in local storage. Each call rejects with the native error when the service is
// unavailable.
export const protected_store = {
  get: (key: string) => invoke<string | null>("secret.get", { key }).then((v) => (typeof v === "string" ? v : null)),
  set: (key: string, value: string) => invoke("secret.set", { key, value }).then(() => undefined),
  delete: (key: string) => invoke("secret.delete", { key }).then(() => undefined),
};
