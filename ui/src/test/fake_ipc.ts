import type { KivIpc } from "../bridge/ipc";

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
  resolve(value: unknown): void;
  reject(error: string): void;
}

// A stand-in for the shell's bridge: commands stay pending until the test answers them (or `auto`
// answers them), and events are delivered with `fire`.
export function install_fake_ipc(auto?: (cmd: string, args?: Record<string, unknown>) => unknown) {
  const calls: PendingCall[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const ipc: KivIpc = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        calls.push({ cmd, args, resolve, reject });
        if (auto) {
          try {
            resolve(auto(cmd, args) ?? null);
          } catch (e) {
            reject(e);
          }
        }
      });
    },
    listen(event, handler) {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return Promise.resolve(() => {
        set.delete(handler);
      });
    },
    emit() {
      return Promise.resolve();
    },
  };
  window.__kivIpc = ipc;
  return {
    calls,
    fire(event: string, payload: unknown) {
      for (const h of handlers.get(event) ?? []) h(payload);
    },
    listeners: (event: string) => handlers.get(event)?.size ?? 0,
    uninstall() {
      delete window.__kivIpc;
    },
  };
}

export const flush = () => new Promise<void>((r) => setTimeout(r, 0));
