import { Globe } from "lucide-react";
import { useState } from "react";

// The icon service the interface's content security policy lets images come from.
export const FAVICON_HOST = "icons.duckduckgo.com";

// Addresses, loopback names and single-label intranet hosts mean nothing to a public icon service:
// asking it would only tell it which local machines the user visits.
function is_private_host(host: string): boolean {
  const name = host.endsWith(".") ? host.slice(0, -1) : host;
  return (
    name.startsWith("[") ||
    /^\d+\.\d+\.\d+\.\d+$/.test(name) ||
    !name.includes(".") ||
    name === "localhost" ||
    name.endsWith(".localhost")
  );
}

export function favicon_url(url: string): string | null {
  let host: string;
  try {
    host = new URL(url).hostname;
  } catch {
    return null;
  }
  if (!host || is_private_host(host)) return null;
  return `https://${FAVICON_HOST}/ip3/${encodeURIComponent(host)}.ico`;
}

export interface TabFaviconProps {
  url: string;
  size?: number;
}

export function TabFavicon({ url, size = 13 }: TabFaviconProps) {
  const src = url.startsWith("kiv://") ? null : favicon_url(url);
  // Keyed by address, so a tab that moves on to another site tries its icon afresh.
  const [failed, setFailed] = useState<string | null>(null);
  if (!src || failed === src) {
    return (
      <Globe
        size={size}
        data-testid="favicon-globe"
        className="shrink-0 text-[var(--text-dim)] opacity-60"
        aria-hidden
      />
    );
  }
  return (
    <img
      src={src}
      alt=""
      width={size}
      height={size}
      draggable={false}
      onError={() => setFailed(src)}
      className="shrink-0 rounded-[3px] object-contain"
      style={{ width: size, height: size }}
    />
  );
}
