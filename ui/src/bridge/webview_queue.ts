// Tab web-view lifecycle commands (create, navigate, destroy) must reach the native side strictly in
// the order they were issued, each after the previous one has settled; one failure must neither fail
// nor block the calls queued behind it.

let tail: Promise<unknown> = Promise.resolve();

export function enqueue<T>(call: () => Promise<T>): Promise<T> {
  const result = tail.then(call);
  tail = result.catch(() => {});
  return result;
}

export const webview_queue = { enqueue };
