// Pages of these web applications draw their own opaque, dense layouts; the glass repaint makes
// them unreadable, so they always get an opaque web view.
export const glass_exempt_domains: readonly string[] = ["telegram.org", "figma.com"];

function host_of(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

export function is_glass_exempt(url: string, domains: readonly string[] = glass_exempt_domains): boolean {
  const host = host_of(url).replace(/^www\./, "");
  if (host === "") return false;
  return domains.some((d) => host === d || host.endsWith(`.${d}`));
}
