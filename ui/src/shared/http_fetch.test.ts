import { afterEach, describe, expect, it } from "vitest";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { http_fetch } from "./http_fetch";

const b64 = (s: string) => btoa(String.fromCharCode(...new TextEncoder().encode(s)));
const text_of = (base64: string) => new TextDecoder().decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));

let fake: ReturnType<typeof install_fake_ipc> | undefined;
afterEach(() => fake?.uninstall());

describe("http_fetch", () => {
  it("hands the request to the shell and builds a Response from its answer", async () => {
    fake = install_fake_ipc((cmd) =>
      cmd === "http.fetch"
        ? { status: 200, statusText: "OK", url: "https://duckduckgo.com/ac/?q=k", headers: [["Content-Type", "application/json"]], body: b64('[{"phrase":"kiv ü"}]') }
        : null,
    );
    const r = await http_fetch("https://duckduckgo.com/ac/?q=k", { headers: { "X-Test": "1" } });
    expect(fake.calls[0].cmd).toBe("http.fetch");
    expect(fake.calls[0].args).toMatchObject({ url: "https://duckduckgo.com/ac/?q=k", method: "GET", headers: [["x-test", "1"]] });
    expect(fake.calls[0].args).not.toHaveProperty("body");
    expect(r.ok).toBe(true);
    expect(r.url).toBe("https://duckduckgo.com/ac/?q=k");
    expect(r.headers.get("content-type")).toBe("application/json");
    expect(await r.json()).toEqual([{ phrase: "kiv ü" }]);
  });

  it("sends bodies as base64 with the content type they imply, keeping credential headers", async () => {
    fake = install_fake_ipc(() => ({ status: 204, statusText: "No Content", url: "https://api.openai.com/v1/x", headers: [], body: "" }));
    const r = await http_fetch("https://api.openai.com/v1/x", {
      method: "post",
      headers: { Authorization: "Bearer sk-1", Cookie: "a=b" },
      body: JSON.stringify({ q: "ü" }),
    });
    const args = fake.calls[0].args as { method: string; body: string; bodyEncoding: string; headers: [string, string][] };
    expect(args.method).toBe("POST");
    expect(args.bodyEncoding).toBe("base64");
    expect(text_of(args.body)).toBe('{"q":"ü"}');
    expect(args.headers).toEqual(
      expect.arrayContaining([
        ["authorization", "Bearer sk-1"],
        ["cookie", "a=b"],
        ["content-type", "text/plain;charset=UTF-8"],
      ]),
    );
    expect(r.status).toBe(204);
    expect(r.body).toBeNull();
  });

  it("rejects with the shell's error text", async () => {
    fake = install_fake_ipc(() => {
      throw "request refused: https://evil.test/ is not on the HTTP allow-list";
    });
    await expect(http_fetch("https://evil.test/")).rejects.toBe("request refused: https://evil.test/ is not on the HTTP allow-list");
  });

  it("cancels the shell's request when aborted", async () => {
    fake = install_fake_ipc();
    const ac = new AbortController();
    const pending = http_fetch("https://api.groq.com/v1", { signal: ac.signal });
    await flush();
    const rid = (fake.calls[0].args as { rid: number }).rid;
    ac.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.calls[1]).toMatchObject({ cmd: "http.fetch_cancel", args: { rid } });
  });
});
