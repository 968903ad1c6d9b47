import { http_fetch } from "../shared/http_fetch";
import { ai_endpoints, provider_by_id } from "./ai_providers";
import { ai_failure_text, type AiFailure } from "./ai_texts";

export interface RequestMessage {
  role: "system" | "user" | "assistant";
  content: string;
}

export interface ChatRequest {
  provider: string;
  apiKey: string;
  model: string;
  // The system message first.
  messages: readonly RequestMessage[];
  sharedEndpoint?: string | null;
}

export const EMPTY_REPLY = "(empty response)";
// The most of a reply's first line that an error shows.
const DETAIL_CHARS = 200;
const TEMPERATURE = 0.7;
const MAX_TOKENS = 1024;

type Json = Record<string, unknown>;
type Reply = (body: unknown) => unknown;

interface Route {
  url: string;
  headers: [string, string][];
  body: Json;
  reply: Reply;
  // The service as the error texts name it.
  service: string;
}

// A failure of ai_chat; its message is the English text, the panel tells it in its own language.
export class AiChatError extends Error {
  constructor(readonly failure: AiFailure) {
    super(ai_failure_text(failure, false));
    this.name = "AiChatError";
  }
}

// Hides the key wherever a service or the shell repeated it.
function without_key(text: string, key: string): string {
  return key.length >= 4 ? text.split(key).join("••••") : text;
}

function first_line(text: string): string | null {
  const line = text
    .split(/\r?\n/)
    .map((l) => Array.from(l, (c) => (c < " " || c === "\u007f" ? " " : c)).join("").trim())
    .find((l) => l !== "");
  if (line === undefined) return null;
  const chars = Array.from(line);
  return chars.length > DETAIL_CHARS ? chars.slice(0, DETAIL_CHARS).join("") + "…" : line;
}

// The error message of a JSON error body, in the shapes the services use.
function json_message(v: unknown): string | null {
  const e = item(v, "error");
  for (const m of [v, item(e, "message"), e, item(v, "message"), item(v, "detail")]) {
    if (typeof m === "string" && m.trim() !== "") return m;
  }
  return null;
}

// What the body of a failed reply may add: the first line of a text, the message of a JSON error,
// never markup (an HTML error page says nothing a line could).
function reply_detail(text: string, type: string | null): string | null {
  const t = (type ?? "").toLowerCase();
  const looks_json = /^\s*[{["]/.test(text);
  if (t.includes("json") || looks_json) {
    try {
      const m = json_message(JSON.parse(text));
      return m === null ? null : first_line(m);
    } catch {
      // Not JSON after all: judged as text below, unless it said it was.
      if (t.includes("json")) return null;
    }
  }
  if (t.includes("html") || t.includes("xml") || /^\s*</.test(text)) return null;
  return first_line(text);
}

const item = (v: unknown, key: string | number): unknown =>
  typeof v === "object" && v !== null ? (v as Json)[key] : undefined;

// Each message goes out as role and content only, whatever else the caller's objects carry.
const plain = (messages: readonly RequestMessage[]) => messages.map(({ role, content }) => ({ role, content }));

const openai_text: Reply = (b) => item(item(item(item(b, "choices"), 0), "message"), "content");
const anthropic_text: Reply = (b) => item(item(item(b, "content"), 0), "text");
// A text that is present is the answer even when empty; only a missing one (or one that is not
// text at all) falls through.
const text_of = (v: unknown): string | null => (typeof v === "string" ? v : null);

function route(r: ChatRequest): Route {
  const json: [string, string] = ["Content-Type", "application/json"];
  if (r.sharedEndpoint) {
    return {
      url: r.sharedEndpoint,
      headers: [json],
      body: { model: r.model, messages: plain(r.messages), temperature: TEMPERATURE, max_tokens: MAX_TOKENS },
      reply: (b) => text_of(openai_text(b)) ?? anthropic_text(b),
      service: "Kiv AI",
    };
  }
  if (r.apiKey === "") throw new AiChatError({ kind: "no_key", provider: r.provider });
  if (r.provider === "anthropic") {
    const system = r.messages.find((m) => m.role === "system");
    const body: Json = { model: r.model, max_tokens: MAX_TOKENS };
    if (system) body.system = system.content;
    body.messages = plain(r.messages.filter((m) => m.role !== "system"));
    return {
      url: ai_endpoints.anthropic,
      headers: [json, ["x-api-key", r.apiKey], ["anthropic-version", "2023-06-01"]],
      body,
      reply: anthropic_text,
      service: "Anthropic",
    };
  }
  const url = Object.hasOwn(ai_endpoints, r.provider) ? ai_endpoints[r.provider] : undefined;
  if (!url) throw new Error(`Unknown AI provider: ${r.provider}`);
  return {
    url,
    headers: [json, ["Authorization", `Bearer ${r.apiKey}`]],
    body: { model: r.model, messages: plain(r.messages), temperature: TEMPERATURE, max_tokens: MAX_TOKENS },
    reply: openai_text,
    service: provider_by_id(r.provider)?.service ?? r.provider,
  };
}

// One whole conversation to one service; the reply text, or an AiChatError saying what went wrong,
// with the key left out of anything the service or the shell said.
export async function ai_chat(r: ChatRequest): Promise<string> {
  const { url, headers, body, reply, service } = route(r);
  let res: Response;
  let text: string;
  try {
    res = await http_fetch(url, { method: "POST", headers, body: JSON.stringify(body) });
    text = await res.text();
  } catch (e) {
    const reason = e instanceof Error ? e.message : String(e);
    throw new AiChatError({ kind: "unreachable", service, reason: without_key(reason, r.apiKey) });
  }
  if (res.status < 200 || res.status > 299) {
    const detail = reply_detail(text, res.headers.get("content-type"));
    throw new AiChatError({ kind: "status", service, status: res.status, detail: detail && without_key(detail, r.apiKey) });
  }
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    throw new AiChatError({ kind: "not_json", service });
  }
  return text_of(reply(json)) ?? EMPTY_REPLY;
}
