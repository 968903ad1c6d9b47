import { beforeEach, describe, expect, test, vi } from "vitest";
import { http_fetch } from "../shared/http_fetch";
import { AiChatError, ai_chat, type ChatRequest, type RequestMessage } from "./ai_chat";
import { ai_failure_text } from "./ai_texts";

vi.mock("../shared/http_fetch", () => ({ http_fetch: vi.fn() }));
const fetch_mock = vi.mocked(http_fetch);

const messages: RequestMessage[] = [
  { role: "system", content: "Be brief." },
  { role: "user", content: "Hi" },
  { role: "assistant", content: "Hello" },
  { role: "user", content: "Again" },
];
const without_system = messages.slice(1);

function answer(status: number, body: unknown, type?: string) {
  const headers = type === undefined ? undefined : { "content-type": type };
  fetch_mock.mockResolvedValueOnce(new Response(typeof body === "string" ? body : JSON.stringify(body), { status, headers }));
}
// What the panel shows of a failure, in English and in Russian.
async function failure_of(p: Promise<unknown>): Promise<[string, string]> {
  const e = await p.then(
    () => null,
    (e: unknown) => e,
  );
  expect(e).toBeInstanceOf(AiChatError);
  const f = (e as AiChatError).failure;
  expect((e as AiChatError).message).toBe(ai_failure_text(f, false));
  return [ai_failure_text(f, false), ai_failure_text(f, true)];
}
function sent() {
  const [url, init] = fetch_mock.mock.calls.at(-1)!;
  return {
    url: String(url),
    method: init?.method,
    headers: init?.headers,
    body: JSON.parse(String(init?.body)) as Record<string, unknown>,
    raw: String(init?.body),
  };
}
const req = (over: Partial<ChatRequest>): ChatRequest => ({
  provider: "groq",
  apiKey: "k-1",
  model: "m-1",
  messages,
  sharedEndpoint: null,
  ...over,
});
const openai_reply = { choices: [{ message: { role: "assistant", content: "from choices" } }] };

beforeEach(() => fetch_mock.mockReset());

describe("ai_chat routes", () => {
  const openai_body = { model: "m-1", messages: messages, temperature: 0.7, max_tokens: 1024 };
  const openai_keys = ["model", "messages", "temperature", "max_tokens"];
  const bearer = [["Content-Type", "application/json"], ["Authorization", "Bearer k-1"]];
  const anthropic_headers = [["Content-Type", "application/json"], ["x-api-key", "k-1"], ["anthropic-version", "2023-06-01"]];
  test.each([
    {
      name: "shared endpoint, no key needed, the provider's model",
      r: req({ provider: "anthropic", apiKey: "", sharedEndpoint: "https://ai.test/chat" }),
      url: "https://ai.test/chat",
      headers: [["Content-Type", "application/json"]],
      keys: openai_keys,
      body: openai_body,
    },
    {
      name: "groq",
      r: req({}),
      url: "https://api.groq.com/openai/v1/chat/completions",
      headers: bearer,
      keys: openai_keys,
      body: openai_body,
    },
    {
      name: "openai",
      r: req({ provider: "openai" }),
      url: "https://api.openai.com/v1/chat/completions",
      headers: bearer,
      keys: openai_keys,
      body: openai_body,
    },
    {
      name: "openrouter",
      r: req({ provider: "openrouter" }),
      url: "https://openrouter.ai/api/v1/chat/completions",
      headers: bearer,
      keys: openai_keys,
      body: openai_body,
    },
    {
      name: "anthropic: system lifted out, no temperature",
      r: req({ provider: "anthropic" }),
      url: "https://api.anthropic.com/v1/messages",
      headers: anthropic_headers,
      keys: ["model", "max_tokens", "system", "messages"],
      body: { model: "m-1", max_tokens: 1024, system: "Be brief.", messages: without_system },
    },
    {
      name: "anthropic without a system message leaves the key out",
      r: req({ provider: "anthropic", messages: without_system }),
      url: "https://api.anthropic.com/v1/messages",
      headers: anthropic_headers,
      keys: ["model", "max_tokens", "messages"],
      body: { model: "m-1", max_tokens: 1024, messages: without_system },
    },
  ])("$name", async ({ r, url, headers, keys, body }) => {
    answer(200, r.provider === "anthropic" && !r.sharedEndpoint ? { content: [{ text: "ok" }] } : openai_reply);
    await ai_chat(r);
    const s = sent();
    expect(s).toMatchObject({ url, method: "POST", headers });
    expect(Object.keys(s.body)).toEqual(keys);
    expect(s.body).toEqual(body);
  });

  test("messages go out as role and content only", async () => {
    answer(200, openai_reply);
    const extra: RequestMessage[] = [Object.assign({ role: "user" as const, content: "x" }, { id: "1", at: 2 })];
    await ai_chat(req({ messages: extra }));
    expect(sent().raw).toContain('"messages":[{"role":"user","content":"x"}]');
  });

  test("without a key and without a shared endpoint nothing is sent", async () => {
    for (const sharedEndpoint of [null, undefined, ""]) {
      expect(await failure_of(ai_chat(req({ provider: "openai", apiKey: "", sharedEndpoint })))).toEqual([
        "No API key configured for openai",
        "Нет API-ключа для openai",
      ]);
    }
    expect(fetch_mock).not.toHaveBeenCalled();
  });
});

describe("ai_chat replies", () => {
  const shared = { sharedEndpoint: "https://ai.test/chat" };
  test.each([
    { route: {}, body: openai_reply, text: "from choices" },
    { route: {}, body: { choices: [{ message: { content: "" } }] }, text: "" },
    { route: {}, body: { choices: [{ message: { content: null } }] }, text: "(empty response)" },
    { route: {}, body: { choices: [] }, text: "(empty response)" },
    { route: {}, body: { content: [{ text: "wrong shape" }] }, text: "(empty response)" },
    { route: {}, body: null, text: "(empty response)" },
    { route: { provider: "anthropic" }, body: { content: [{ type: "text", text: "from content" }] }, text: "from content" },
    { route: { provider: "anthropic" }, body: { content: [{ text: "" }] }, text: "" },
    { route: { provider: "anthropic" }, body: openai_reply, text: "(empty response)" },
    { route: shared, body: openai_reply, text: "from choices" },
    { route: shared, body: { content: [{ text: "from content" }] }, text: "from content" },
    { route: shared, body: { choices: [{ message: { content: "" } }], content: [{ text: "x" }] }, text: "" },
    { route: shared, body: { choices: [{ message: {} }] }, text: "(empty response)" },
  ])("reply %# → $text", async ({ route, body, text }) => {
    answer(200, body);
    await expect(ai_chat(req(route))).resolves.toBe(text);
  });

  const long = "é".repeat(199) + "😀" + "tail";
  const page = "<!doctype html><html><head><title>500 Internal Server Error</title></head><body><h1>oops</h1></body></html>";
  test.each([
    { route: { provider: "openai" }, status: 401, body: "bad key", en: "OpenAI answered 401: bad key", ru: "OpenAI ответил 401: bad key" },
    {
      route: { provider: "openai", apiKey: "sk-live-1234" },
      status: 401,
      type: "application/json",
      body: { error: { message: "Incorrect API key provided: sk-live-1234.", type: "invalid_request_error" } },
      en: "OpenAI answered 401: Incorrect API key provided: ••••.",
      ru: "OpenAI ответил 401: Incorrect API key provided: ••••.",
    },
    { route: { provider: "groq" }, status: 500, type: "text/html", body: page, en: "Groq answered 500", ru: "Groq ответил 500" },
    { route: { provider: "groq" }, status: 502, body: page, en: "Groq answered 502", ru: "Groq ответил 502" },
    {
      route: { provider: "openrouter" },
      status: 500,
      body: `\n  ${long}\nsecond line`,
      en: `OpenRouter answered 500: ${"é".repeat(199)}😀…`,
      ru: `OpenRouter ответил 500: ${"é".repeat(199)}😀…`,
    },
    { route: { provider: "anthropic" }, status: 429, body: "slow down", en: "Anthropic answered 429: slow down", ru: "Anthropic ответил 429: slow down" },
    { route: shared, status: 502, body: "", en: "Kiv AI answered 502", ru: "Kiv AI ответил 502" },
    { route: shared, status: 300, body: "{}", en: "Kiv AI answered 300", ru: "Kiv AI ответил 300" },
  ])("status $status → $en", async ({ route, status, body, type, en, ru }) => {
    answer(status, body, type);
    expect(await failure_of(ai_chat(req(route)))).toEqual([en, ru]);
  });

  test("299 still counts as success", async () => {
    answer(299, openai_reply);
    await expect(ai_chat(req({}))).resolves.toBe("from choices");
  });

  test("a body that is not JSON says so, without the reader's own words", async () => {
    answer(200, "<html>oops</html>");
    expect(await failure_of(ai_chat(req({ provider: "openai" })))).toEqual([
      "OpenAI sent a reply that isn't JSON",
      "OpenAI прислал ответ не в формате JSON",
    ]);
  });

  test("a refused or failed request says which service, then the shell's text, without the key", async () => {
    fetch_mock.mockRejectedValueOnce("request refused: https://elsewhere.test/ is not on the HTTP allow-list");
    expect(await failure_of(ai_chat(req(shared)))).toEqual([
      "Couldn't reach Kiv AI: request refused: https://elsewhere.test/ is not on the HTTP allow-list",
      "Не удалось связаться с Kiv AI: request refused: https://elsewhere.test/ is not on the HTTP allow-list",
    ]);
    fetch_mock.mockRejectedValueOnce(new Error("Connection refused for key gsk-1234"));
    expect((await failure_of(ai_chat(req({ apiKey: "gsk-1234" }))))[0]).toBe("Couldn't reach Groq: Connection refused for key ••••");
  });
});
