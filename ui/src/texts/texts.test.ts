import { afterEach, describe, expect, test } from "vitest";
import { interface_texts, type TextKey } from "./interface_texts";
import { fill, text_for, text_in } from "./ui_text";
import { create_locale_store } from "./locale_store";

afterEach(() => localStorage.clear());

// The interface's own code, as text: where its keys are named.
const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!./texts_*.ts"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

describe("interface_texts", () => {
  const { en, ru } = interface_texts;
  const keys = (dict: object) => new Set(Object.keys(dict));

  test("both dictionaries hold the same keys and no empty text", () => {
    expect(keys(ru)).toEqual(keys(en));
    for (const dict of [en, ru]) {
      for (const [key, text] of Object.entries(dict)) {
        expect(key).toMatch(/^[a-z0-9]+(_[a-z0-9]+)*$/);
        expect(text.trim(), key).not.toBe("");
      }
    }
  });

  // A key no code names any more is a text nobody sees; these stay though no screen shows them.
  test("every key is named by the code, except the ones kept for no screen", () => {
    const named = new Set(Object.values(sources).flatMap((text) => [...text.matchAll(/["'`]([a-z0-9_]+)["'`]/g)].map((m) => m[1])));
    expect(Object.keys(sources).length).toBeGreaterThan(50);
    expect(new Set([...keys(en)].filter((k) => !named.has(k)))).toEqual(
      new Set([
        "omnibox_placeholder",
        "ai_key_hint",
        "ai_default_reply",
        "translate_do",
        "translate_no",
        "sec_bgcolor",
        "blocked_explain",
        "open_in_system",
      ]),
    );
  });

  // The languages' own names, and the assistant's name on its settings tab.
  test("Russian is a translation except where a text names itself", () => {
    const same = Object.keys(en).filter((k) => en[k as TextKey] === ru[k as TextKey]);
    expect(new Set(same)).toEqual(new Set(["lang_en", "lang_ru", "settings_tab_ai"]));
  });
});

describe("text_for", () => {
  test.each([
    ["ru", "kiv_ai", "Kiv ИИ"],
    ["en", "kiv_ai", "Kiv AI"],
    ["de", "close", "Close"],
    ["ru", "no_such_key", "no_such_key"],
    ["ru", "constructor", "constructor"],
    ["__proto__", "close", "Close"],
  ])("%s / %s gives %s", (locale, key, want) => {
    // Keys from outside the dictionaries, as a stored record could hold, fall back to themselves.
    expect(text_for(locale, key as TextKey)).toBe(want);
  });
});

describe("text_in", () => {
  test("Russian for yes, English for no", () => {
    expect(text_in(true, "kiv_ai")).toBe("Kiv ИИ");
    expect(text_in(false, "kiv_ai")).toBe("Kiv AI");
  });
});

describe("fill", () => {
  test("puts each value in every place of its name, reads no value as a place, leaves places without a value", () => {
    expect(fill("{a} and {b}, {a}", { a: 1, b: "two" })).toBe("1 and two, 1");
    expect(fill("{a} {missing}", { a: "{missing}" })).toBe("{missing} {missing}");
    expect(fill("$& {a}", { a: "$1" })).toBe("$& $1");
  });

  test("every place a text names is one its Russian text names too", () => {
    const places = (text: string) => new Set([...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]));
    for (const key of Object.keys(interface_texts.en) as TextKey[])
      expect(places(interface_texts.ru[key]), key).toEqual(places(interface_texts.en[key]));
  });
});

describe("locale_store", () => {
  test.each([
    ["zh-CN", "zh"],
    ["de-DE", "de"],
    ["en", "en"],
    [undefined, "ru"],
    ["", "ru"],
  ])("system language %s gives the target %s", (tag, want) => {
    expect(create_locale_store(() => tag).getState().translateTo).toBe(want);
  });

  test("a stored record with only locale keeps the other defaults; actions persist", () => {
    localStorage.setItem("kiv-locale", JSON.stringify({ state: { locale: "ru" }, version: 0 }));
    const s = create_locale_store(() => "fr-FR");
    expect(s.getState()).toMatchObject({ locale: "ru", autoTranslate: false, translateTo: "fr" });
    s.getState().setTranslateTo("ja");
    expect(JSON.parse(localStorage.getItem("kiv-locale")!)).toEqual({
      state: { locale: "ru", autoTranslate: false, translateTo: "ja" },
      version: 0,
    });
  });
});
