export interface AiProvider {
  id: string;
  // The chip's label in settings, in English and in Russian.
  name: string;
  nameRu: string;
  // The service by its own name, as messages about it call it.
  service: string;
  // Where its users get a key.
  keyHost: string;
  defaultModel: string;
  models: readonly string[];
}

function provider(
  id: string,
  [name, nameRu]: [string, string],
  [service, keyHost]: [string, string],
  models: readonly [string, ...string[]],
): AiProvider {
  return { id, name, nameRu, service, keyHost, defaultModel: models[0], models };
}

// In the order of the provider chips in settings; a provider's default model is the first of its list.
export const ai_providers: readonly AiProvider[] = [
  provider("groq", ["Groq (free tier)", "Groq (бесплатный тариф)"], ["Groq", "console.groq.com"], [
    "llama-3.3-70b-versatile",
    "llama-3.1-8b-instant",
    "mixtral-8x7b-32768",
  ]),
  provider("openai", ["OpenAI", "OpenAI"], ["OpenAI", "platform.openai.com"], ["gpt-4o-mini", "gpt-4o", "gpt-4-turbo"]),
  provider("anthropic", ["Anthropic", "Anthropic"], ["Anthropic", "console.anthropic.com"], [
    "claude-haiku-4-5-20251001",
    "claude-sonnet-4-6",
    "claude-opus-4-8",
  ]),
  provider("openrouter", ["OpenRouter", "OpenRouter"], ["OpenRouter", "openrouter.ai"], [
    "meta-llama/llama-3.3-70b-instruct",
    "anthropic/claude-3.5-sonnet",
    "openai/gpt-4o-mini",
    "google/gemini-2.0-flash-exp:free",
  ]),
];

export function provider_by_id(id: string): AiProvider | undefined {
  return ai_providers.find((p) => p.id === id);
}

// Each host must stay on the shell's HTTP allow-list, or the request is refused before it leaves.
export const ai_endpoints: Readonly<Record<string, string>> = {
  groq: "https://api.groq.com/openai/v1/chat/completions",
  openai: "https://api.openai.com/v1/chat/completions",
  openrouter: "https://openrouter.ai/api/v1/chat/completions",
  anthropic: "https://api.anthropic.com/v1/messages",
};
