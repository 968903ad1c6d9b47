// crypto.randomUUID exists only in secure contexts; the interface's own origin may not count as one,
// while getRandomValues is available everywhere.
export function random_uuid(): string {
  if (typeof crypto.randomUUID === "function") {
    try {
      return crypto.randomUUID();
    } catch {
      // fall through to the manual form
    }
  }
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function is_web_url(url: string): boolean {
  return /^https?:\/\//i.test(url);
}

// What a tab's page web view may show: web pages, and the about: addresses a page can go to (one
// the engine can't show among them). The interface draws its own kiv:// pages itself. The engine
// reports about:blank (and about:srcdoc) for documents that are no page of the tab's own as well,
// the error page after a failed load among them, so those never replace a tab's address.
export function is_page_url(url: string): boolean {
  return is_web_url(url) || (/^about:/i.test(url) && !/^about:(blank|srcdoc)(?:[?#]|$)/i.test(url));
}
