import { fill, text_in } from "../texts/ui_text";
import { provider_by_id } from "./ai_providers";

// Why a request to a chat service failed, in terms the panel can tell in either language. What the
// service or the shell said stays as the technical reason after the panel's own sentence.
export type AiFailure =
  | { kind: "no_key"; provider: string }
  | { kind: "status"; service: string; status: number; detail: string | null }
  | { kind: "not_json"; service: string }
  | { kind: "unreachable"; service: string; reason: string };

export function ai_failure_text(f: AiFailure, ru: boolean): string {
  switch (f.kind) {
    case "no_key":
      return fill(text_in(ru, "ai_fail_no_key"), { provider: f.provider });
    case "status": {
      const lead = fill(text_in(ru, "ai_fail_status"), { service: f.service, status: f.status });
      return f.detail === null ? lead : `${lead}: ${f.detail}`;
    }
    case "not_json":
      return fill(text_in(ru, "ai_fail_not_json"), { service: f.service });
    case "unreachable":
      return fill(text_in(ru, "ai_fail_unreachable"), { service: f.service, reason: f.reason });
  }
}

// The provider's own texts where the dictionaries speak of Groq alone: the setup card's hint in
// the panel and the note under the key field in settings. Groq keeps the dictionaries' texts.
export function provider_setup_hint(provider: string, ru: boolean): string | null {
  const p = provider_by_id(provider);
  if (!p || p.id === "groq") return null;
  return fill(text_in(ru, "ai_provider_setup_hint"), { service: p.service });
}

export function provider_key_note(provider: string, ru: boolean): string | null {
  const p = provider_by_id(provider);
  if (!p || p.id === "groq") return null;
  return fill(text_in(ru, "ai_provider_key_note"), { service: p.service, host: p.keyHost });
}
