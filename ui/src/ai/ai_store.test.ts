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
      useShared: false,
      sharedEndpoint: "",
    });
  });

  test("keys are read back only when first needed, one after another; one set meanwhile wins", async () => {
    const s = create_ai_store();
    await settle();
    expect(calls("secret.get")).toHaveLength(0);
    const done = s.load_keys();
    s.getState().setApiKey("openai", "typed");
    const stored: Record<string, string | null> = { groq: "gsk-1", openai: "old", anthropic: null, openrouter: "or-1" };
    for (const [i, p] of ai_providers.entries()) {
      await settle();
      expect(calls("secret.get").map((c) => c.args?.key)).toEqual(ai_providers.slice(0, i + 1).map((q) => ai_key_name(q.id)));
      calls("secret.get")[i].resolve(stored[p.id]);
    }
    await done;
    expect(s.getState().apiKeys).toEqual({ groq: "gsk-1", openai: "typed", openrouter: "or-1" });
    expect(localStorage.getItem("kiv-ai")).not.toContain("gsk-1");
    // Read once: needing them again asks nothing.
    await s.load_keys();
    expect(calls("secret.get")).toHaveLength(ai_providers.length);
  });

  test("a key the locked keyring kept back is read when next needed", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = create_ai_store();
    const first = s.load_keys();
    await settle();
    calls("secret.get")[0].reject("the keyring is locked");
    await first;
    // One refusal is enough: the other keys are not asked for behind the same lock.
    expect(calls("secret.get")).toHaveLength(1);
    expect(s.getState().apiKeys).toEqual({});
    const second = s.load_keys();
    for (let i = 1; i <= ai_providers.length; i++) {
      await settle();
      calls("secret.get")[i].resolve(i === 1 ? "gsk-back" : null);
    }
    await second;
    expect(s.getState().apiKeys).toEqual({ groq: "gsk-back" });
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

  test("without a protected store the keys stay in memory, reported once", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = create_ai_store();
    const loaded = s.load_keys();
    await settle();
    calls("secret.get")[0].reject("protected store unavailable: no service");
    await loaded;
    s.getState().setApiKey("groq", "k");
    calls("secret.set")[0].reject("protected store unavailable: no service");
    await settle();
    expect(s.getState().apiKeys).toEqual({ groq: "k" });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toMatch(/^\[Kiv\] protected store unavailable/);
  });
});
