import { http_fetch } from "../shared/http_fetch";
import { ai_endpoints } from "./ai_providers";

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
const ERROR_BODY_CHARS = 300;
const TEMPERATURE = 0.7;
const MAX_TOKENS = 1024;

type Json = Record<string, unknown>;
type Reply = (body: unknown) => unknown;

interface Route {
  url: string;
  headers: [string, string][];
  body: Json;
  reply: Reply;
  // Starts the error text of a status outside 200-299.
  label: string;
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
      label: "Kiv AI",
    };
  }
  if (r.apiKey === "") throw new Error(`No API key configured for ${r.provider}`);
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
      label: "anthropic",
    };
  }
  const url = Object.hasOwn(ai_endpoints, r.provider) ? ai_endpoints[r.provider] : undefined;
  if (!url) throw new Error(`Unknown AI provider: ${r.provider}`);
  return {
    url,
    headers: [json, ["Authorization", `Bearer ${r.apiKey}`]],
    body: { model: r.model, messages: plain(r.messages), temperature: TEMPERATURE, max_tokens: MAX_TOKENS },
    reply: openai_text,
    label: r.provider,
  };
}

// One whole conversation to one service; the reply text, or an error saying what went wrong. A
// refused or failed transport rejects with the shell's own text.
export async function ai_chat(r: ChatRequest): Promise<string> {
  const { url, headers, body, reply, label } = route(r);
  const res = await http_fetch(url, { method: "POST", headers, body: JSON.stringify(body) });
  const text = await res.text();
  if (res.status < 200 || res.status > 299) {
    throw new Error(`${label} ${res.status}: ${Array.from(text).slice(0, ERROR_BODY_CHARS).join("")}`);
  }
  return text_of(reply(JSON.parse(text))) ?? EMPTY_REPLY;
}
