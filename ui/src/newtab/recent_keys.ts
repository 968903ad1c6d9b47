// When the interface last heard a key, whatever had the focus. A page that comes up while keys
// are still coming (Ctrl+T in the middle of typing) has them waiting already: its entrance would
// only hold them up.
export const TYPING_GAP_MS = 1000;

let last_key = -Infinity;

if (typeof window !== "undefined")
  window.addEventListener(
    "keydown",
    () => {
      last_key = Date.now();
    },
    true,
  );

export function keys_coming(now: number = Date.now()): boolean {
  return now - last_key < TYPING_GAP_MS;
}
