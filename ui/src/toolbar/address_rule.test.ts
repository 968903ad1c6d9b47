import { describe, expect, test } from "vitest";
import { engine_by_id, search_engines } from "../search/search_engines";
import { as_address, resolve_input } from "./address_rule";

const ddg = engine_by_id("duckduckgo");

describe("address rule", () => {
  test.each([
    ["example.com", "https://example.com"],
    ["  example.com\t", "https://example.com"],
    ["sub.example.co.uk", "https://sub.example.co.uk"],
    ["my-site.example", "https://my-site.example"],
    ["пример.рф", "https://пример.рф"],
    ["例子.测试/路径", "https://例子.测试/路径"],
    ["example.com.", "https://example.com."],
    ["example.com/", "https://example.com/"],
    ["example.com/a b?q=%20", "https://example.com/a b?q=%20"],
    ["3.14", "https://3.14"],
    ["1.2.3.4.5", "https://1.2.3.4.5"],
    ["256.1.1.1", "https://256.1.1.1"],
    // Servers of this machine or the local network: plain http.
    ["localhost", "http://localhost"],
    ["LocalHost/admin", "http://LocalHost/admin"],
    ["localhost:3000", "http://localhost:3000"],
    ["127.0.0.1", "http://127.0.0.1"],
    ["127.0.0.1/x", "http://127.0.0.1/x"],
    ["127.0.0.1:8220/form.html", "http://127.0.0.1:8220/form.html"],
    ["192.168.0.1:65535", "http://192.168.0.1:65535"],
    ["[::1]", "http://[::1]"],
    ["[::1]:8080", "http://[::1]:8080"],
    ["[FE80::1]/x y", "http://[FE80::1]/x y"],
    ["[::ffff:127.0.0.1]:80/", "http://[::ffff:127.0.0.1]:80/"],
    ["myhost:8080/x", "http://myhost:8080/x"],
    ["example.com:8080", "http://example.com:8080"],
    ["example.com:8080/x", "http://example.com:8080/x"],
    ["пример.рф:8443", "http://пример.рф:8443"],
    // Scheme prefixes in any letter case are taken as they stand.
    ["http://localhost:8080/x", "http://localhost:8080/x"],
    ["HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"],
    ["hTtP://a", "hTtP://a"],
    ["kiv://settings", "kiv://settings"],
    ["KIV://newtab", "KIV://newtab"],
    ["  https://a.test/ search words  ", "https://a.test/ search words"],
  ])("%j is the address %j", (typed, address) => {
    expect(as_address(typed)).toBe(address);
    expect(resolve_input(typed, ddg)).toBe(address);
  });

  test.each([
    ["hello", "hello"],
    ["localhost:", "localhost%3A"],
    ["localhost:99999", "localhost%3A99999"],
    ["myhost:80a", "myhost%3A80a"],
    ["my host:8080", "my%20host%3A8080"],
    [":8080", "%3A8080"],
    ["[::1", "%5B%3A%3A1"],
    ["[zz::1]:80", "%5Bzz%3A%3A1%5D%3A80"],
    ["localhostx", "localhostx"],
    ["example .com/path", "example%20.com%2Fpath"],
    ["example.com /path", "example.com%20%2Fpath"],
    ["two words.com", "two%20words.com"],
    ["example..com", "example..com"],
    [".com", ".com"],
    ["example.com..", "example.com.."],
    ["a_b.com", "a_b.com"],
    ["ftp://example.com", "ftp%3A%2F%2Fexample.com"],
    ["javascript:alert(1)", "javascript%3Aalert(1)"],
    ["file:///etc/passwd", "file%3A%2F%2F%2Fetc%2Fpasswd"],
    ["http:/half", "http%3A%2Fhalf"],
    ["100%", "100%25"],
    ["%41", "%2541"],
    ["c++ & c# = ?", "c%2B%2B%20%26%20c%23%20%3D%20%3F"],
    ["ёжик в тумане", "%D1%91%D0%B6%D0%B8%D0%BA%20%D0%B2%20%D1%82%D1%83%D0%BC%D0%B0%D0%BD%D0%B5"],
    ["🦊 fox", "%F0%9F%A6%8A%20fox"],
    ["-_.!~*'()", "-_.!~*'()"],
    ["a\uD800b", "a%EF%BF%BDb"],
    ["  padded  ", "padded"],
  ])("%j is a search for %j", (typed, encoded) => {
    expect(as_address(typed)).toBeNull();
    expect(resolve_input(typed, ddg)).toBe(`https://duckduckgo.com/?q=${encoded}`);
  });

  test("blank text searches for nothing", () => {
    expect(resolve_input("   ", ddg)).toBe("https://duckduckgo.com/?q=");
  });
});

describe("engines", () => {
  test("results and suggestion addresses of each engine", () => {
    const urls = search_engines.map((e) => [e.id, e.name, e.searchUrl("a b&c"), e.suggestUrl("a b&c")]);
    expect(urls).toEqual([
      ["duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q=a%20b%26c", "https://duckduckgo.com/ac/?q=a%20b%26c&type=list"],
      ["yandex", "Яндекс", "https://yandex.ru/search/?text=a%20b%26c", "https://suggest.yandex.ru/suggest-ff.cgi?part=a%20b%26c"],
      ["google", "Google", "https://www.google.com/search?q=a%20b%26c", "https://suggestqueries.google.com/complete/search?client=firefox&q=a%20b%26c"],
    ]);
  });

  test.each(["", "bing", "DuckDuckGo", "constructor", "__proto__"])("an unknown engine id %j is the first engine", (id) => {
    expect(engine_by_id(id).id).toBe("duckduckgo");
  });
});
