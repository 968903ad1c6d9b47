// The engines' hosts are settings: results pages on each engine's own host, suggestions on the
// hosts that the native HTTP allow-list lets through (a host missing there means no suggestions).
export const search_hosts = {
  duckduckgo: { results: "duckduckgo.com", suggest: "duckduckgo.com" },
  yandex: { results: "yandex.ru", suggest: "suggest.yandex.ru" },
  google: { results: "www.google.com", suggest: "suggestqueries.google.com" },
} as const;

export type EngineId = keyof typeof search_hosts;

export interface SearchEngine {
  id: EngineId;
  name: string;
  searchUrl(query: string): string;
  suggestUrl(query: string): string;
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

// UTF-8 percent-encoding of everything but ASCII letters, digits and - _ . ! ~ * ' ( ). A half of a
// surrogate pair has no UTF-8 form (encodeURIComponent would throw); it becomes U+FFFD.
export function encode_query(query: string): string {
  return encodeURIComponent(query.replace(LONE_SURROGATE, "\uFFFD"));
}

function engine(id: EngineId, name: string, search: string, suggest: string, suggestTail = ""): SearchEngine {
  const hosts = search_hosts[id];
  return {
    id,
    name,
    searchUrl: (q) => `https://${hosts.results}${search}${encode_query(q)}`,
    suggestUrl: (q) => `https://${hosts.suggest}${suggest}${encode_query(q)}${suggestTail}`,
  };
}

// The first engine is also the fallback for an unknown id.
export const search_engines: readonly SearchEngine[] = [
  engine("duckduckgo", "DuckDuckGo", "/?q=", "/ac/?q=", "&type=list"),
  engine("yandex", "Яндекс", "/search/?text=", "/suggest-ff.cgi?part="),
  engine("google", "Google", "/search?q=", "/complete/search?client=firefox&q="),
];

export function engine_by_id(id: string): SearchEngine {
  return search_engines.find((e) => e.id === id) ?? search_engines[0];
}
