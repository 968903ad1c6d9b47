import { afterEach, describe, expect, test } from "vitest";
import { interface_texts } from "./interface_texts";
import { text_for } from "./ui_text";
import { create_locale_store } from "./locale_store";

afterEach(() => localStorage.clear());

describe("interface_texts", () => {
  const { en, ru } = interface_texts;

  test("both dictionaries hold the same 163 keys and no empty text", () => {
    expect(Object.keys(en)).toHaveLength(163);
    expect(Object.keys(ru).sort()).toEqual(Object.keys(en).sort());
    for (const dict of [en, ru]) {
      for (const [key, text] of Object.entries(dict)) {
        expect(key).toMatch(/^[a-z0-9]+(_[a-z0-9]+)*$/);
        expect(text.trim(), key).not.toBe("");
      }
    }
  });

  test("Russian is a translation except where a text names itself", () => {
    const same = Object.keys(en).filter((k) => en[k] === ru[k]);
    expect(same.sort()).toEqual(["lang_en", "lang_ru"]);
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
    expect(text_for(locale, key)).toBe(want);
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
