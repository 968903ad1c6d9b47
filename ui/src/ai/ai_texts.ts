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
      return ru ? `Нет API-ключа для ${f.provider}` : `No API key configured for ${f.provider}`;
    case "status": {
      const lead = ru ? `${f.service} ответил ${f.status}` : `${f.service} answered ${f.status}`;
      return f.detail === null ? lead : `${lead}: ${f.detail}`;
    }
    case "not_json":
      return ru ? `${f.service} прислал ответ не в формате JSON` : `${f.service} sent a reply that isn't JSON`;
    case "unreachable":
      return ru ? `Не удалось связаться с ${f.service}: ${f.reason}` : `Couldn't reach ${f.service}: ${f.reason}`;
  }
}

// Under a message that got no answer.
export const NOT_ANSWERED = { en: "Not answered", ru: "Без ответа" } as const;

// The provider's own texts where the dictionaries speak of Groq alone: the setup card's hint in
// the panel and the note under the key field in settings. Groq keeps the dictionaries' texts.
export function provider_setup_hint(provider: string, ru: boolean): string | null {
  const p = provider_by_id(provider);
  if (!p || p.id === "groq") return null;
  return ru ? `Вставь ключ ${p.service} в Настройках.` : `Paste your ${p.service} API key in Settings.`;
}

export function provider_key_note(provider: string, ru: boolean): string | null {
  const p = provider_by_id(provider);
  if (!p || p.id === "groq") return null;
  return ru
    ? `Ключ ${p.service} — ${p.keyHost}. Ключи хранятся локально.`
    : `Get an ${p.service} key at ${p.keyHost}. Keys are stored locally.`;
}
