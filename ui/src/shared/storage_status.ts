import { createStore } from "zustand/vanilla";

// Why the interface's changes are not being kept: its data folder's disk is full or the folder is
// read-only (the native side found it so before the interface started, and gave this run a
// copy of the stored state to work on), or local storage refused a record even once trimmed.
export type StorageProblem = "disk-full" | "read-only" | "refused";

export interface StorageStatus {
  problem: StorageProblem | null;
  // The user has seen the notice and put it away: it does not come back in this run.
  dismissed: boolean;
  report(problem: StorageProblem): void;
  dismiss(): void;
}

declare global {
  interface Window {
    __kivStorageProblem?: unknown;
  }
}

// The native side says so in a script that runs before the interface's own.
function problem_at_start(): StorageProblem | null {
  const p = typeof window === "undefined" ? undefined : window.__kivStorageProblem;
  return p === "disk-full" || p === "read-only" ? p : null;
}

export function create_storage_status() {
  return createStore<StorageStatus>()((set, get) => ({
    problem: problem_at_start(),
    dismissed: false,
    // The first problem is the one told: a folder that can't be written explains every refusal after it.
    report: (problem) => {
      if (get().problem === null) set({ problem });
    },
    dismiss: () => set({ dismissed: true }),
  }));
}

export const storage_status = create_storage_status();
