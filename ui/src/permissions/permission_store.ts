import { createStore } from "zustand/vanilla";
import { native_bridge } from "../bridge/native_bridge";

// What a site may ask to use, as the native side names it.
export type Access = "location" | "notifications" | "camera" | "microphone";
const ACCESS: readonly string[] = ["location", "notifications", "camera", "microphone"];

// A page's request that waits for the user: its id (for the answer), its tab, its site and what it asks.
export interface PermissionRequest {
  id: string;
  label: string;
  site: string;
  what: Access[];
}

export interface PermissionState {
  // Oldest first; each tab's are shown one at a time while it is the tab in front.
  queue: PermissionRequest[];
  ask(request: PermissionRequest): void;
  // The user's answer: it goes to that request and to every other waiting one of its site that
  // asks for the same, since the native side keeps it for the site from now on.
  answer(id: string, allow: boolean): void;
  // A closed tab's requests go with it; the native side refuses them as its view goes.
  forgetTab(label: string): void;
}

const same = (a: Access[], b: Access[]) => a.length === b.length && a.every((x) => b.includes(x));

export const permission_store = createStore<PermissionState>()((set, get) => ({
  queue: [],
  ask(request) {
    if (get().queue.some((r) => r.id === request.id)) return;
    set({ queue: [...get().queue, request] });
  },
  answer(id, allow) {
    const asked = get().queue.find((r) => r.id === id);
    if (!asked) return;
    const settled = get().queue.filter((r) => r.id === id || (r.site === asked.site && same(r.what, asked.what)));
    set({ queue: get().queue.filter((r) => !settled.includes(r)) });
    for (const r of settled) native_bridge.answerPermission(r.label, r.id, allow).catch(() => {});
  },
  forgetTab(label) {
    if (get().queue.some((r) => r.label === label)) set({ queue: get().queue.filter((r) => r.label !== label) });
  },
}));

// A kiv-permission payload, when it is one.
export function as_permission_request(payload: unknown): PermissionRequest | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { id, label, site, what } = payload as Record<string, unknown>;
  if (typeof id !== "string" || typeof label !== "string" || typeof site !== "string" || !Array.isArray(what)) return null;
  const known = what.filter((w): w is Access => typeof w === "string" && ACCESS.includes(w));
  if (known.length === 0 || known.length !== what.length) return null;
  return { id, label, site, what: known };
}
