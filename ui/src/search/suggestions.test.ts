import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { search_store } from "./search_store";
import { fetchSuggestions, parse_suggestions } from "./suggestions";

const utf8_base64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

describe("suggestion answers", () => {
  test.each([
    ["DuckDuckGo list form", ["ki", ["kiwi", "kitten"]], ["kiwi", "kitten"]],
    ["Google firefox form", ["ki", ["kiwi", "kindle"], [], { "google:suggesttype": ["QUERY", "QUERY"] }], ["kiwi", "kindle"]],
    ["Yandex form", ["ки", ["кино", "кит"]], ["кино", "кит"]],
    ["phrase objects", ["ki", [{ phrase: "kiwi" }, { phrase: "" }, {}, { phrase: 3 }, "kit", 7, null, ""]], ["kiwi", "kit"]],
    ["more than seven", ["a", ["1", "2", "3", "4", "5", "6", "7", "8", "9"]], ["1", "2", "3", "4", "5", "6", "7"]],
    ["empty inner list", ["a", []], []],
    ["object", { suggestions: ["a"] }, []],
    ["query only", ["a"], []],
    ["second element not a list", ["a", "b"], []],
    ["null", null, []],
    ["string", "kiwi", []],
    ["top-level phrase list", [{ phrase: "a" }, { phrase: "b" }], []],
  ])("%s", (_name, value, expected) => {
    expect(parse_suggestions(value)).toEqual(expected);
  });
});

describe("fetchSuggestions", () => {
  let fake: ReturnType<typeof install_fake_ipc>;
  let answer: (args: Record<string, unknown>) => unknown;
  beforeEach(() => {
    fake = install_fake_ipc((cmd, args) => (cmd === "http.fetch" ? answer(args ?? {}) : null));
  });
  afterEach(() => {
    fake.uninstall();
    search_store.getState().setEngine("duckduckgo");
    localStorage.clear();
  });
  const reply = (status: number, body: string) => () => ({
    status,
    statusText: "",
    url: "https://x/",
    headers: [["content-type", "application/json"]],
    body: utf8_base64(body),
  });

  test("a plain GET of the current engine's suggestion address", async () => {
    answer = reply(200, JSON.stringify(["ёж", ["ёжик", "ёж в тумане"]]));
    search_store.getState().setEngine("yandex");
    expect(await fetchSuggestions("ёж")).toEqual(["ёжик", "ёж в тумане"]);
    const call = fake.calls.find((c) => c.cmd === "http.fetch")!;
    expect(call.args).toMatchObject({
      url: "https://suggest.yandex.ru/suggest-ff.cgi?part=%D1%91%D0%B6",
      method: "GET",
      headers: [],
    });
    expect(call.args).not.toHaveProperty("body");
  });

  test.each([
    ["an error status", reply(503, JSON.stringify(["a", ["b"]]))],
    ["a redirect status", reply(302, "")],
    ["an HTML error page", reply(200, "<html>rate limited</html>")],
    ["an empty body", reply(200, "")],
    ["JSON of another shape", reply(200, '{"error":"nope"}')],
  ])("%s gives no suggestions and logs nothing", async (_n, a) => {
    answer = a;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await fetchSuggestions("ab")).toEqual([]);
    expect(error).not.toHaveBeenCalled();
  });

  test.each([
    ["a refused host", () => { throw "host not allowed: duckduckgo.com"; }],
    ["an answer without a body", () => ({ status: 200, statusText: "", url: "", headers: [], body: "%%%" })],
  ])("%s is logged and gives no suggestions", async (_n, a) => {
    answer = a;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await fetchSuggestions("ab")).toEqual([]);
    expect(error).toHaveBeenCalledWith("[Kiv] fetchSuggestions error", expect.anything());
  });
});
