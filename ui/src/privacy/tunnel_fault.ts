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
      if (fault.folder === null) return ru ? "Xray не установлен" : "Xray is not installed";
      return ru
        ? `Xray не установлен: положи программу xray в ${fault.folder}`
        : `Xray is not installed: put the xray program in ${fault.folder}`;
    case "refused":
      return ru ? `Программа xray отклонена: ${fault.reason}` : `The xray program was refused: ${fault.reason}`;
    case "failed":
      return ru ? `Туннель не запустился: ${fault.error}` : `The tunnel didn't start: ${fault.error}`;
    case "ended":
      return ru
        ? `Туннель остановился: ${fault.reason}. Сайты не откроются, пока ты снова не переключишь его`
        : `The tunnel stopped: ${fault.reason}. Sites stay blocked until you switch it again`;
  }
}
