import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { ai_providers } from "./ai_providers";
import { ai_key_name, create_ai_store } from "./ai_store";

let fake: ReturnType<typeof install_fake_ipc>;
const calls = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd);
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  fake = install_fake_ipc();
});
afterEach(() => {
  fake.uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("ai_store", () => {
  test("setProvider takes the provider's first model; an unknown id leaves the model", () => {
    const s = create_ai_store();
    for (const p of ai_providers) {
      s.getState().setModel("something-else");
      s.getState().setProvider(p.id);
      expect(s.getState()).toMatchObject({ provider: p.id, model: p.models[0] });
      expect(p.defaultModel).toBe(p.models[0]);
    }
    s.getState().setProvider("nobody");
    expect(s.getState()).toMatchObject({ provider: "nobody", model: "meta-llama/llama-3.3-70b-instruct" });
  });

  test("the record holds the choices, never the keys; a new store lays it over the defaults", async () => {
    const s = create_ai_store();
    s.getState().setProvider("openai");
    s.getState().setUseShared(false);
    s.getState().setSharedEndpoint("https://ai.example/chat");
    s.getState().setApiKey("openai", "sk-secret-1");
    s.getState().setApiKey("groq", "gsk-secret-2");
    const text = localStorage.getItem("kiv-ai")!;
    expect(text).not.toContain("secret");
    expect(JSON.parse(text)).toEqual({
      state: { provider: "openai", model: "gpt-4o-mini", useShared: false, sharedEndpoint: "https://ai.example/chat" },
      version: 0,
    });
    expect(s.getState().apiKeys).toEqual({ openai: "sk-secret-1", groq: "gsk-secret-2" });
    await settle();
    expect(calls("secret.set").map((c) => c.args)).toEqual([
      { key: ai_key_name("openai"), value: "sk-secret-1" },
      { key: ai_key_name("groq"), value: "gsk-secret-2" },
    ]);
    localStorage.setItem("kiv-ai", JSON.stringify({ state: { provider: "anthropic", apiKeys: { x: "y" } }, version: 0 }));
    expect(create_ai_store().getState()).toMatchObject({
      provider: "anthropic",
      model: "llama-3.3-70b-versatile",
      apiKeys: {},
      useShared: true,
      sharedEndpoint: "",
    });
  });

  test("keys are read back from the protected store at creation; one set meanwhile wins", async () => {
    const s = create_ai_store();
    const reads = calls("secret.get");
    expect(reads.map((c) => c.args?.key)).toEqual(ai_providers.map((p) => ai_key_name(p.id)));
    s.getState().setApiKey("openai", "typed");
    const stored: Record<string, string | null> = { groq: "gsk-1", openai: "old", anthropic: null, openrouter: "or-1" };
    ai_providers.forEach((p, i) => reads[i].resolve(stored[p.id]));
    await s.loaded;
    expect(s.getState().apiKeys).toEqual({ groq: "gsk-1", openai: "typed", openrouter: "or-1" });
    expect(localStorage.getItem("kiv-ai")).not.toContain("gsk-1");
  });

  test("key writes: in order, one at a time, the newest after the running one; empty deletes", async () => {
    const s = create_ai_store();
    for (const k of ["a", "ab", "abc", ""]) s.getState().setApiKey("groq", k);
    expect(calls("secret.set").map((c) => c.args?.value)).toEqual(["a"]);
    calls("secret.set")[0].resolve(null);
    await settle();
    expect(calls("secret.set")).toHaveLength(1);
    expect(calls("secret.delete").map((c) => c.args)).toEqual([{ key: ai_key_name("groq") }]);
    expect(s.getState().apiKeys.groq).toBe("");
  });

  test("a refusing or silent keyring leaves the keys in memory, reported once", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = create_ai_store();
    calls("secret.get")[0].reject("secret service unavailable");
    await vi.advanceTimersByTimeAsync(20000);
    await s.loaded;
    s.getState().setApiKey("groq", "k");
    calls("secret.set")[0].reject("secret service unavailable");
    await settle();
    expect(s.getState().apiKeys).toEqual({ groq: "k" });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toMatch(/^\[Kiv\] protected store unavailable/);
  });
});
