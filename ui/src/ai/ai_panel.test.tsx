import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc, type PendingCall } from "../test/fake_ipc";
import { tab_store, type Tab } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import type { TextKey } from "../texts/interface_texts";
import { ui_text } from "../texts/ui_text";
import { ai_providers } from "./ai_providers";
import { ai_store } from "./ai_store";
import { AiPanel } from "./ai_panel";

const tab = (id: string, url: string): Tab => ({ id, url, title: url, folderId: null, pinned: false });
const SHARED = "https://ai.test/chat";

let fake: ReturnType<typeof install_fake_ipc>;
const fetches = () => fake.calls.filter((c) => c.cmd === "http.fetch");
const utf8_base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
const decode = (b64: unknown) => new TextDecoder().decode(Uint8Array.from(atob(String(b64)), (c) => c.charCodeAt(0)));
const body_of = (c: PendingCall) =>
  JSON.parse(decode(c.args?.body)) as { model: string; messages: { role: string; content: string }[] };
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
async function reply(c: PendingCall, status: number, body: unknown) {
  c.resolve({ status, statusText: "", url: String(c.args?.url), headers: [], body: utf8_base64(JSON.stringify(body)) });
  await settle();
}
const openai_reply = (content: string) => ({ choices: [{ message: { content } }] });

const field = () => screen.getByPlaceholderText(ui_text("ai_placeholder")) as HTMLInputElement;
const send_button = () => document.querySelector<HTMLButtonElement>("button[data-ai-send]")!;
const bubbles = () => [...document.querySelectorAll("[data-role]")].map((b) => [b.getAttribute("data-role"), b.textContent]);
const error_text = () => screen.queryByRole("alert")?.textContent ?? null;
const not_answered = () => [...document.querySelectorAll("[data-role][data-failed]")].map((b) => b.textContent);
const type = (text: string) => act(() => void fireEvent.change(field(), { target: { value: text } }));
const enter = (shiftKey = false) => act(() => void fireEvent.keyDown(field(), { key: "Enter", shiftKey }));
const click = (el: Element) => act(() => void fireEvent.click(el));
const quick = (key: TextKey) => click(screen.getByText(ui_text(key)));

type Settings = Partial<ReturnType<typeof ai_store.getState>>;
function settings(over: Settings) {
  ai_store.setState({ provider: "groq", model: "llama-3.3-70b-versatile", apiKeys: {}, useShared: true, sharedEndpoint: "", ...over });
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = install_fake_ipc();
  settings({});
  tab_store.setState({ tabs: [tab("a", "https://Example.test/page?q=1")], activeId: "a" });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

describe("readiness", () => {
  test.each([
    ["en", "groq", "Pick a provider and paste an API key in Settings. Groq is free."],
    ["en", "openai", "Paste your OpenAI API key in Settings."],
    ["ru", "anthropic", "Вставь ключ Anthropic в Настройках."],
  ])("the setup card's hint (%s) follows the provider: %s", (locale, provider, hint) => {
    locale_store.setState({ locale });
    settings({ provider, useShared: false });
    render(<AiPanel open onClose={() => {}} />);
    expect(screen.getByText(hint)).toBeTruthy();
    locale_store.setState({ locale: "en" });
  });

  test("first start: setup card above the quick actions; a quick action only says there is no key", async () => {
    render(<AiPanel open onClose={() => {}} />);
    const card = screen.getByText(ui_text("ai_setup_needed")).closest("button")!;
    expect(card.textContent).toContain(ui_text("ai_setup_hint"));
    await quick("summarize_page");
    expect(error_text()).toBe(ui_text("ai_no_key"));
    expect(bubbles()).toEqual([]);
    await type("hello");
    await enter();
    expect(field().value).toBe("hello");
    expect(bubbles()).toEqual([]);
    expect(fetches()).toHaveLength(0);
    await click(card);
    expect(tab_store.getState().tabs.at(-1)?.url).toBe("kiv://settings");
  });

  test.each<{ name: string; over: Settings; url: string; auth: boolean }>([
    { name: "shared endpoint in use: no key sent", over: { sharedEndpoint: SHARED }, url: SHARED, auth: false },
    {
      name: "shared switch on but no endpoint: the provider's key",
      over: { apiKeys: { groq: "gsk" } },
      url: "https://api.groq.com/openai/v1/chat/completions",
      auth: true,
    },
    {
      name: "shared switch off: the endpoint is ignored",
      over: { useShared: false, sharedEndpoint: SHARED, provider: "openai", model: "gpt-4o", apiKeys: { openai: "sk" } },
      url: "https://api.openai.com/v1/chat/completions",
      auth: true,
    },
  ])("$name", async ({ over, url, auth }) => {
    settings(over);
    render(<AiPanel open onClose={() => {}} />);
    expect(screen.queryByText(ui_text("ai_setup_needed"))).toBeNull();
    await type("hi");
    await enter();
    const [call] = fetches();
    expect(call.args?.url).toBe(url);
    const headers = (call.args?.headers as [string, string][]).map(([n]) => n);
    expect(headers.includes("authorization")).toBe(auth);
    expect(body_of(call).model).toBe(ai_store.getState().model);
  });
});

describe("sending", () => {
  beforeEach(() => settings({ sharedEndpoint: SHARED }));

  test("white space alone and Shift+Enter send nothing and set no error", async () => {
    render(<AiPanel open onClose={() => {}} />);
    await type("   \t ");
    expect(send_button().disabled).toBe(true);
    await enter();
    await type("hi");
    expect(send_button().disabled).toBe(false);
    await enter(true);
    expect(fetches()).toHaveLength(0);
    expect(error_text()).toBeNull();
    expect(field().value).toBe("hi");
  });

  test.each([
    {
      url: "https://Example.test/page?q=1",
      prompt: "Summarize the page at https://Example.test/page?q=1 concisely.",
      system:
        "You are Kiv, a concise, helpful AI assistant living in a private browser sidebar. " +
        "The user is currently viewing: https://Example.test/page?q=1 Answer in the user's language. Be direct, no fluff.",
    },
    {
      url: "kiv://newtab",
      prompt: "Summarize the page at the current site concisely.",
      system:
        "You are Kiv, a concise, helpful AI assistant living in a private browser sidebar.  " +
        "Answer in the user's language. Be direct, no fluff.",
    },
  ])("a quick action on $url sends its prompt and empties the input", async ({ url, prompt, system }) => {
    tab_store.setState({ tabs: [tab("a", url)], activeId: "a" });
    render(<AiPanel open onClose={() => {}} />);
    await type("draft");
    await quick("summarize_page");
    expect(field().value).toBe("");
    expect(bubbles()).toEqual([["user", prompt]]);
    expect(body_of(fetches()[0]).messages).toEqual([
      { role: "system", content: system },
      { role: "user", content: prompt },
    ]);
  });

  test("the reply is appended; the next send carries the whole conversation", async () => {
    render(<AiPanel open onClose={() => {}} />);
    await type("  first  ");
    await enter();
    expect(screen.getByRole("status").textContent).toBe(ui_text("ai_thinking"));
    expect(field().disabled).toBe(true);
    await reply(fetches()[0], 200, openai_reply("<b>one</b>\nline"));
    expect(screen.queryByRole("status")).toBeNull();
    // Plain text: markup from the service is shown, not interpreted.
    expect(bubbles()).toEqual([["user", "first"], ["assistant", "<b>one</b>\nline"]]);
    expect(document.querySelector("[data-role] b")).toBeNull();
    await type("second");
    await click(send_button());
    expect(body_of(fetches()[1]).messages.slice(1)).toEqual([
      { role: "user", content: "first" },
      { role: "assistant", content: "<b>one</b>\nline" },
      { role: "user", content: "second" },
    ]);
  });

  test("a failure keeps the unanswered message, marked, and shows the error until the next send, in the language of the moment", async () => {
    render(<AiPanel open onClose={() => {}} />);
    await type("hi");
    await enter();
    await reply(fetches()[0], 503, "down");
    expect(error_text()).toBe("Kiv AI answered 503: down");
    expect(bubbles()).toEqual([["user", "hi"]]);
    expect(not_answered()).toEqual(["hi"]);
    expect(field().value).toBe("");
    act(() => locale_store.setState({ locale: "ru" }));
    expect(error_text()).toBe("Kiv AI ответил 503: down");
    expect(screen.getByText("Без ответа")).toBeTruthy();
    act(() => locale_store.setState({ locale: "en" }));
    await type("again");
    await enter();
    expect(error_text()).toBeNull();
    fake.calls.at(-1)!.reject("request refused: https://ai.test/chat is not on the HTTP allow-list");
    await settle();
    expect(error_text()).toBe("Couldn't reach Kiv AI: request refused: https://ai.test/chat is not on the HTTP allow-list");
    await type("third");
    await enter();
    await reply(fetches()[2], 200, openai_reply("yes"));
    // The earlier failures keep their marks after a later answer.
    expect(not_answered()).toEqual(["hi", "again"]);
    expect(bubbles().at(-1)).toEqual(["assistant", "yes"]);
    expect(error_text()).toBeNull();
  });

  test("Clear during a running request empties at once; the reply then stands alone", async () => {
    const { rerender } = render(<AiPanel open onClose={() => {}} />);
    await type("one");
    await enter();
    await reply(fetches()[0], 200, openai_reply("r1"));
    await type("two");
    await enter();
    await click(screen.getByRole("button", { name: ui_text("clear") }));
    expect(bubbles()).toEqual([]);
    // Closed meanwhile: the request goes on and its reply is kept.
    rerender(<AiPanel open={false} onClose={() => {}} />);
    await reply(fetches()[1], 200, openai_reply("r2"));
    rerender(<AiPanel open onClose={() => {}} />);
    expect(bubbles()).toEqual([["assistant", "r2"]]);
  });
});

describe("keys", () => {
  test("read when the panel first opens, and again on the next opening after a failed read", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    // A store of its own, untouched by the other tests' panels.
    vi.resetModules();
    const { AiPanel: Panel } = await import("./ai_panel");
    const { ai_store: store } = await import("./ai_store");
    const gets = () => fake.calls.filter((c) => c.cmd === "secret.get");
    const view = render(<Panel open={false} onClose={() => {}} />);
    await settle();
    expect(gets()).toHaveLength(0);

    view.rerender(<Panel open onClose={() => {}} />);
    await settle();
    expect(gets()).toHaveLength(1);
    gets()[0].reject("the keyring is locked");
    await settle();
    view.rerender(<Panel open={false} onClose={() => {}} />);
    view.rerender(<Panel open onClose={() => {}} />);
    // One key after another, the first provider's first.
    for (let i = 0; i < ai_providers.length; i++) {
      await settle();
      gets()[1 + i].resolve(i === 0 ? "gsk-unlocked" : null);
    }
    await settle();
    expect(store.getState().apiKeys).toEqual({ groq: "gsk-unlocked" });
    vi.restoreAllMocks();
  });
});
