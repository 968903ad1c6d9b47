export interface AiProvider {
  id: string;
  name: string;
  defaultModel: string;
  models: readonly string[];
}

function provider(id: string, name: string, models: readonly [string, ...string[]]): AiProvider {
  return { id, name, defaultModel: models[0], models };
}

// In the order of the provider chips in settings; a provider's default model is the first of its list.
export const ai_providers: readonly AiProvider[] = [
  provider("groq", "Groq (free tier)", ["llama-3.3-70b-versatile", "llama-3.1-8b-instant", "mixtral-8x7b-32768"]),
  provider("openai", "OpenAI", ["gpt-4o-mini", "gpt-4o", "gpt-4-turbo"]),
  provider("anthropic", "Anthropic", ["claude-haiku-4-5-20251001", "claude-sonnet-4-6", "claude-opus-4-8"]),
  provider("openrouter", "OpenRouter", [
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
