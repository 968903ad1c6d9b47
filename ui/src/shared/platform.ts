// The system the interface runs on, as its web engine reports it: the Windows build's engine names
// Windows in its user agent, the Linux one names X11 or Wayland and Linux.
export function on_windows(): boolean {
  return typeof navigator !== "undefined" && /\bWindows\b/.test(navigator.userAgent);
}
