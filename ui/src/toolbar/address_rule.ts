import type { SearchEngine } from "../search/search_engines";

const SCHEME = /^(https?|kiv):\/\//i;
// Two or more labels of letters (any script), digits and hyphens joined by single dots, at most one
// trailing dot, then optionally a path from "/" to the end. "localhost:8080" or "a b.c" stay searches.
const BARE_HOST = /^[\p{L}\d-]+(\.[\p{L}\d-]+)+\.?(\/.*)?$/u;

// The address that typed text names, or null when the text is a search.
export function as_address(text: string): string | null {
  const t = text.trim();
  if (SCHEME.test(t)) return t;
  if (BARE_HOST.test(t)) return `https://${t}`;
  return null;
}

// Where typed text leads: the address it names, else the engine's results page for it.
export function resolve_input(text: string, engine: SearchEngine): string {
  return as_address(text) ?? engine.searchUrl(text.trim());
}
