import { http_fetch } from "../shared/http_fetch";
import { current_engine } from "./search_store";

export const SUGGEST_DELAY_MS = 180;
export const SUGGEST_MIN_CHARS = 2;
export const SUGGEST_LIMIT = 7;

function as_text(item: unknown): unknown {
  if (typeof item === "string") return item;
  return typeof item === "object" && item !== null ? (item as { phrase?: unknown }).phrase : undefined;
}

// Every engine answers `[query, [suggestions...], ...]`; a suggestion is a string or an object with
// a `phrase`. Any other shape holds no suggestions.
export function parse_suggestions(value: unknown): string[] {
  if (!Array.isArray(value) || !Array.isArray(value[1])) return [];
  const out: string[] = [];
  for (const item of value[1] as unknown[]) {
    const text = as_text(item);
    if (typeof text === "string" && text !== "") out.push(text);
    if (out.length === SUGGEST_LIMIT) break;
  }
  return out;
}

// Never fails: a refused request, an error status or a body of another form gives no suggestions,
// so typing goes on whatever the service does.
export async function fetchSuggestions(query: string): Promise<string[]> {
  try {
    const response = await http_fetch(current_engine().suggestUrl(query), { method: "GET" });
    if (response.status < 200 || response.status > 299) return [];
    const text = await response.text();
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      return [];
    }
    return parse_suggestions(value);
  } catch (e) {
    console.error("[Kiv] fetchSuggestions error", e);
    return [];
  }
}
