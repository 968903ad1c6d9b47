import type { SearchEngine } from "../search/search_engines";

const SCHEME = /^(https?|kiv):\/\//i;
// Two or more labels of letters (any script), digits and hyphens joined by single dots, at most one
// trailing dot, then optionally a path from "/" to the end. "a b.c" stays a search.
const BARE_HOST = /^[\p{L}\d-]+(\.[\p{L}\d-]+)+\.?(\/.*)?$/u;
// A server of this machine or of the local network, which rarely speaks TLS: localhost, an IPv4 or a
// bracketed IPv6 address, or any host name with a port, each optionally followed by a path.
const OCTET = "(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)";
const LOCAL_HOST = new RegExp(`^(localhost|${OCTET}(\\.${OCTET}){3}|\\[[\\da-f:.]+\\])(:\\d{1,5})?(\\/.*)?$`, "i");
const HOST_PORT = /^[\p{L}\d-]+(\.[\p{L}\d-]+)*\.?:\d{1,5}(\/.*)?$/u;

// A port above 65535 or a malformed IPv6 address is no address at all.
function parses(url: string): boolean {
  try {
    new URL(url);
    return true;
  } catch {
    return false;
  }
}

// The address that typed text names, or null when the text is a search.
export function as_address(text: string): string | null {
  const t = text.trim();
  if (SCHEME.test(t)) return t;
  if (LOCAL_HOST.test(t) || HOST_PORT.test(t)) return parses(`http://${t}`) ? `http://${t}` : null;
  if (BARE_HOST.test(t)) return `https://${t}`;
  return null;
}

// Where typed text leads: the address it names, else the engine's results page for it.
export function resolve_input(text: string, engine: SearchEngine): string {
  return as_address(text) ?? engine.searchUrl(text.trim());
}
