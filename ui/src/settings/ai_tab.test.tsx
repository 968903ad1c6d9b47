import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { afterEach, beforeAll, beforeEach, expect, test, vi } from "vitest";
import { ai_store } from "../ai/ai_store";
import { locale_store } from "../texts/locale_store";
import { install_fake_ipc } from "../test/fake_ipc";
import { AiTab, model_options } from "./ai_tab";

const endpoint = () => screen.queryByTestId("ai-endpoint") as HTMLInputElement | null;
const key = () => screen.getByTestId("ai-key") as HTMLInputElement;
const models = () => Array.from((screen.getByTestId("ai-model") as HTMLSelectElement).options).map((o) => o.value);
const chip = (name: string) => screen.getByRole("button", { name });

// Drawing a whole settings tab can take seconds on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });

let fake: ReturnType<typeof install_fake_ipc>;
beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});
beforeEach(() => {
  fake = install_fake_ipc(() => null);
  locale_store.setState({ locale: "en" });
  ai_store.setState({ provider: "groq", model: "llama-3.3-70b-versatile", apiKeys: { groq: "gsk-1" }, useShared: true, sharedEndpoint: "" });
});
afterEach(() => {
  cleanup();
  fake.uninstall();
  localStorage.clear();
});

test("with the shared AI on: the endpoint field shows and the provider block is dimmed and inert", () => {
  render(<AiTab accent="#d97757" />);
  fireEvent.change(endpoint()!, { target: { value: "https://ai.kiv.test/v1" } });
  expect(ai_store.getState().sharedEndpoint).toBe("https://ai.kiv.test/v1");
  const block = screen.getByTestId("ai-provider-block");
  expect([block.style.opacity, block.style.pointerEvents]).toEqual(["0.4", "none"]);
  fireEvent.click(chip("OpenAI"));
  expect(ai_store.getState().provider).toBe("groq");
  // The model list and key field stay usable.
  fireEvent.change(screen.getByTestId("ai-model"), { target: { value: "llama-3.1-8b-instant" } });
  expect(ai_store.getState().model).toBe("llama-3.1-8b-instant");
});

test("with the shared AI off: a provider brings its models, its first model and its own key", () => {
  render(<AiTab accent="#d97757" />);
  fireEvent.click(screen.getByRole("switch", { name: "Use built-in Kiv AI" }));
  expect(ai_store.getState().useShared).toBe(false);
  expect(endpoint()).toBeNull();
  expect(screen.getByTestId("ai-provider-block").style.opacity).toBe("");
  expect(key().value).toBe("gsk-1");

  fireEvent.click(chip("OpenAI"));
  expect(ai_store.getState()).toMatchObject({ provider: "openai", model: "gpt-4o-mini" });
  expect(models()).toEqual(["gpt-4o-mini", "gpt-4o", "gpt-4-turbo"]);
  expect((screen.getByTestId("ai-model") as HTMLSelectElement).value).toBe("gpt-4o-mini");
  expect(key().value).toBe("");
  expect(key().type).toBe("password");

  fireEvent.change(key(), { target: { value: "s" } });
  fireEvent.change(key(), { target: { value: "sk" } });
  expect(ai_store.getState().apiKeys).toEqual({ groq: "gsk-1", openai: "sk" });
});

test("a stored provider or model that no list holds is still shown as it is", () => {
  expect(model_options("nobody", "m1")).toEqual(["m1"]);
  expect(model_options("openai", "gpt-old")).toEqual(["gpt-4o-mini", "gpt-4o", "gpt-4-turbo", "gpt-old"]);
  act(() => ai_store.setState({ provider: "nobody", model: "" }));
  render(<AiTab accent="#d97757" />);
  expect(models()).toEqual([]);
  expect(screen.queryAllByRole("button", { pressed: true })).toHaveLength(0);
});

test.each([
  ["en", ["Groq (free tier)", "OpenAI", "Anthropic", "OpenRouter"], "Get a free Groq key at console.groq.com. Keys are stored locally.", "Get an OpenAI key at platform.openai.com. Keys are stored locally."],
  ["ru", ["Groq (бесплатный тариф)", "OpenAI", "Anthropic", "OpenRouter"], "Бесплатный ключ Groq — console.groq.com. Ключи хранятся локально.", "Ключ OpenAI — platform.openai.com. Ключи хранятся локально."],
])("in %s the chips read in the language, and the note under the key names the chosen provider", (locale, chips, groq, openai) => {
  locale_store.setState({ locale });
  ai_store.setState({ useShared: false });
  render(<AiTab accent="#d97757" />);
  const block = screen.getByTestId("ai-provider-block");
  expect([...block.querySelectorAll("button")].map((b) => b.textContent)).toEqual(chips);
  expect(screen.getByText(groq)).toBeTruthy();
  fireEvent.click(chip("OpenAI"));
  expect(screen.getByText(openai)).toBeTruthy();
  expect(screen.queryByText(groq)).toBeNull();
});
