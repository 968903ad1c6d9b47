import { fill, text_in } from "../texts/ui_text";

// Why the tunnel switch is off although the user turned it on: a start that failed, or a tunnel
// whose child ended while it ran. The native side's words stay as the technical reason after a
// sentence in the interface's language.
export type TunnelFault =
  | { kind: "missing"; folder: string | null }
  | { kind: "refused"; reason: string }
  | { kind: "failed"; error: string }
  | { kind: "ended"; reason: string };

const MISSING = /^xray binary not found(?: in (.+))?$/;
const REFUSED = /^xray binary refused: (.+)$/;

export function start_fault(error: unknown): TunnelFault {
  const text = String(error);
  const missing = MISSING.exec(text);
  if (missing) return { kind: "missing", folder: missing[1] ?? null };
  const refused = REFUSED.exec(text);
  if (refused) return { kind: "refused", reason: refused[1] };
  return { kind: "failed", error: text };
}

export function tunnel_fault_text(fault: TunnelFault, ru: boolean): string {
  switch (fault.kind) {
    case "missing":
      if (fault.folder === null) return text_in(ru, "tunnel_missing");
      return fill(text_in(ru, "tunnel_missing_in"), { folder: fault.folder });
    case "refused":
      return fill(text_in(ru, "tunnel_refused"), { reason: fault.reason });
    case "failed":
      return fill(text_in(ru, "tunnel_failed"), { error: fault.error });
    case "ended":
      return fill(text_in(ru, "tunnel_ended"), { reason: fault.reason });
  }
}
