import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { TRANSLATOR_WAIT_MS, translate_script } from "./translate_script";

type PageWindow = Window & {
  __kivTr?: number;
  __kivTrCode?: string;
  googleTranslateElementInit?: () => void;
  google?: unknown;
};
const page = window as PageWindow;
const run = (code: string) => new Function(translate_script(code))();
const loaders = () => document.querySelectorAll('script[src*="/translate_a/element.js?cb=googleTranslateElementInit"]');

// What the loaded web element does: it fills the container with its language select.
function fake_element(changes: string[]) {
  page.google = {
    translate: {
      TranslateElement: function (_opts: unknown, id: string) {
        const select = document.createElement("select");
        select.className = "goog-te-combo";
        for (const c of ["", "de", "fr", `x"y`]) select.append(new Option(c, c));
        select.addEventListener("change", () => changes.push(select.value));
        document.getElementById(id)!.append(select);
      },
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  document.documentElement.innerHTML = "<head></head><body><p>page</p></body>";
});
afterEach(() => {
  vi.useRealTimers();
  delete page.__kivTr;
  delete page.__kivTrCode;
  delete page.googleTranslateElementInit;
  delete page.google;
  document.cookie = "googtrans=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT";
});

describe("translate_script in a page", () => {
  test("first run sets the cookie and adds one off-screen container and the loader; later runs only switch", () => {
    run("de");
    expect(document.cookie).toContain("googtrans=/auto/de");
    expect(page.__kivTr).toBe(1);
    const box = document.getElementById("kiv_gt")!;
    expect([box.parentElement, box.style.position, box.style.left, box.style.top]).toEqual([document.body, "fixed", "-9999px", "0px"]);
    expect(loaders()).toHaveLength(1);

    const changes: string[] = [];
    fake_element(changes);
    page.googleTranslateElementInit!();
    vi.advanceTimersByTime(150);
    expect(changes).toEqual(["de"]);
    vi.advanceTimersByTime(6000);
    expect(changes).toEqual(["de"]);

    run("fr");
    expect(changes).toEqual(["de", "fr"]);
    expect(document.cookie).toContain("googtrans=/auto/fr");
    expect(document.querySelectorAll("#kiv_gt")).toHaveLength(1);
    expect(loaders()).toHaveLength(1);
  });

  test("a second language chosen before the first switch ran is the one the page ends in", () => {
    run("de");
    const changes: string[] = [];
    fake_element(changes);
    page.googleTranslateElementInit!();
    run("fr");
    vi.advanceTimersByTime(150 * 3);
    expect(changes.at(-1)).toBe("fr");
    expect((document.querySelector(".goog-te-combo") as HTMLSelectElement).value).toBe("fr");
  });

  test("the switch gives up after 41 tries when the select never appears", () => {
    run("de");
    page.google = { translate: { TranslateElement: () => {} } };
    const spy = vi.spyOn(document, "querySelector");
    page.googleTranslateElementInit!();
    vi.advanceTimersByTime(150 * 60);
    expect(spy.mock.calls.filter(([s]) => s === ".goog-te-combo")).toHaveLength(41);
    spy.mockRestore();
  });

  test("a page without a body gets the container and loader on its root; a code can't break out", () => {
    document.body.remove();
    expect(() => run(`x"y`)).not.toThrow();
    expect(document.getElementById("kiv_gt")!.parentElement).toBe(document.documentElement);
    expect(loaders()[0].parentElement).toBe(document.documentElement);
    expect(decodeURIComponent(document.cookie)).toContain(`googtrans=/auto/x"y`);
  });

  test.each([
    ["its loader fails", () => loaders()[0].dispatchEvent(new Event("error"))],
    ["its loader never comes", () => vi.advanceTimersByTime(TRANSLATOR_WAIT_MS)],
  ])("when %s it settles as unreachable and takes back what it added, so that the next try loads again", async (_what, fail) => {
    const outcome = run("de") as Promise<string>;
    expect(document.getElementById("kiv_gt")).not.toBeNull();
    fail();
    await expect(outcome).resolves.toBe("unreachable");
    expect([document.getElementById("kiv_gt"), loaders().length, page.__kivTr, page.googleTranslateElementInit]).toEqual([
      null,
      0,
      undefined,
      undefined,
    ]);
    expect(document.body.innerHTML).toBe("<p>page</p>");

    const again = run("de") as Promise<string>;
    expect(loaders()).toHaveLength(1);
    loaders()[0].dispatchEvent(new Event("load"));
    await expect(again).resolves.toBe("ok");
    vi.advanceTimersByTime(TRANSLATOR_WAIT_MS);
    expect(loaders()).toHaveLength(1);
    expect(run("fr")).toBe("ok");
  });
});
