// The only module that touches the shell's injected bridge object, so tests can stand in for it
// by assigning `window.__kivIpc` before the first call.

export type Unlisten = () => Promise<void> | void;

export interface KivIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __kivIpc?: KivIpc;
  }
}

const MISSING = "native bridge unavailable";

function bridge(): KivIpc | undefined {
  return typeof window === "undefined" ? undefined : window.__kivIpc;
}

// Rejects with the command's error string, as the shell does; a missing bridge (the interface opened
// outside the program) is reported the same way instead of throwing synchronously.
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const ipc = bridge();
  if (!ipc) return Promise.reject(MISSING);
  try {
    return ipc.invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const ipc = bridge();
  if (!ipc) return Promise.reject(MISSING);
  try {
    return ipc.listen(event, handler as (payload: unknown) => void);
  } catch (e) {
    return Promise.reject(e);
  }
}

export function emit(event: string, payload?: unknown): Promise<void> {
  const ipc = bridge();
  if (!ipc) return Promise.reject(MISSING);
  try {
    return ipc.emit(event, payload);
  } catch (e) {
    return Promise.reject(e);
  }
}

// Subscribes for the lifetime of an effect: the returned clean-up waits for the subscription and
// then drops it, also when the effect is cleaned up before the subscription has been answered.
export function listen_for_effect<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  let dropped = false;
  const pending = listen<T>(event, (payload) => {
    if (!dropped) handler(payload);
  });
  pending.catch((e: unknown) => console.error(`[Kiv] listen ${event} failed`, e));
  return () => {
    dropped = true;
    pending.then((unlisten) => unlisten()).catch(() => {});
  };
}
