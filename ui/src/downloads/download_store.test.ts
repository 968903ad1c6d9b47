import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { badge_text, create_download_store, download_store, type DownloadRecord } from "./download_store";
import { on_download_event } from "./download_events";
import { downloads_action, downloads_popup, downloads_popup_height } from "./downloads_popup";

const start = (url: string, path: string, name?: string) => on_download_event({ phase: "start", url, name, path });
const finish = (url: string, path: string | null, success = true) => on_download_event({ phase: "finish", url, path, success });
const rows = () => download_store.getState().items.map((r) => [r.name, r.status, r.path]);

let fake: ReturnType<typeof install_fake_ipc>;
beforeEach(() => {
  localStorage.clear();
  download_store.setState({ items: [], unseen: 0 });
  fake = install_fake_ipc(() => null);
});
afterEach(() => fake.uninstall());

describe("pairing finish events with their downloads", () => {
  test("two downloads of one address: each finish completes the one with its path", () => {
    start("https://a.test/f.zip", "/d/f.zip", "f.zip");
    start("https://a.test/f.zip", "/d/f (1).zip", "f (1).zip");
    finish("https://a.test/f.zip", "/d/f.zip");
    expect(rows()).toEqual([
      ["f (1).zip", "active", "/d/f (1).zip"],
      ["f.zip", "done", "/d/f.zip"],
    ]);
    finish("https://a.test/f.zip", null, false);
    expect(rows()[0]).toEqual(["f (1).zip", "failed", "/d/f (1).zip"]);
  });

  test.each<[string, string | null, string[][]]>([
    // finish address, finish path → the rows afterwards (newest first)
    ["https://b.test/x", "/d/x", [["x", "done", "/d/x"], ["y", "active", "/d/y"]]],
    ["https://a.test/y", null, [["x", "active", "/d/x"], ["y", "done", "/d/y"]]],
    // Reported under the address it ended at: its file still names it.
    ["https://cdn.test/x-final", "/d/x", [["x", "done", "/d/x"], ["y", "active", "/d/y"]]],
    // An unknown file and address belong to neither.
    ["https://c.test/other", "/d/elsewhere", [["x", "active", "/d/x"], ["y", "active", "/d/y"]]],
    ["https://c.test/other", null, [["x", "active", "/d/x"], ["y", "active", "/d/y"]]],
  ])("finish of %s at %s", (url, path, after) => {
    start("https://a.test/y", "/d/y", "y");
    start("https://b.test/x", "/d/x", "x");
    finish(url, path);
    expect(rows()).toEqual(after);
  });

  test("a finish of another file and address completes nothing, even with one download running", () => {
    start("https://a.test/go", "/d/file.bin", "file.bin");
    finish("https://cdn.test/other.bin", "/d/other.bin");
    finish("https://cdn.test/other.bin", null, false);
    expect(rows()).toEqual([["file.bin", "active", "/d/file.bin"]]);
    start("https://a.test/go2", "", undefined);
    finish("https://a.test/go2", null, false);
    expect(rows()[0]).toEqual(["file", "failed", ""]);
  });
});

describe("the list", () => {
  test("clearDone keeps only the active ones; unseen counts starts", () => {
    start("https://a.test/1", "/d/1", "1");
    start("https://a.test/2", "/d/2", "2");
    start("https://a.test/3", "/d/3", "3");
    finish("https://a.test/1", "/d/1");
    finish("https://a.test/3", "/d/3", false);
    expect(download_store.getState().unseen).toBe(3);
    download_store.getState().clearDone();
    expect(rows()).toEqual([["2", "active", "/d/2"]]);
  });

  test("100 in memory; a restart keeps the newest 40 finished ones, no active one, nothing unseen", () => {
    for (let i = 0; i < 101; i++) {
      start(`https://a.test/${i}`, `/d/${i}`, `n${i}`);
      if (i !== 100 && i !== 97) finish(`https://a.test/${i}`, `/d/${i}`, i % 2 === 0);
    }
    const items = download_store.getState().items;
    expect(items).toHaveLength(100);
    expect(items.at(-1)?.name).toBe("n1");
    const again = create_download_store();
    const kept = again.getState().items;
    expect(kept).toHaveLength(40);
    expect(kept.every((r) => r.status !== "active")).toBe(true);
    expect(kept[0].name).toBe("n99");
    expect(kept.map((r) => r.name)).not.toContain("n97");
    expect(again.getState().unseen).toBe(0);
  });

  test.each([
    [0, ""],
    [1, "1"],
    [9, "9"],
    [10, "9+"],
    [12, "9+"],
  ])("badge for %i unseen: %s", (n, text) => {
    expect(badge_text(n)).toBe(text);
  });

  test.each([
    [0, 190],
    [1, 108],
    [7, 420],
    [8, 430],
    [30, 430],
  ])("pop-up height with %i records: %i", (n, h) => {
    expect(downloads_popup_height(n)).toBe(h);
  });
});

describe("the downloads pop-up", () => {
  const record = (over: Partial<DownloadRecord>): DownloadRecord => ({
    id: "11111111-1111-4111-8111-111111111111",
    name: "a.txt",
    url: "https://www.example.test/a.txt",
    path: "/d/a.txt",
    status: "done",
    startedAt: 0,
    ...over,
  });

  test("names are text, not markup; the source host loses its www.", () => {
    const page = downloads_popup([record({ name: `<img src=x onerror=alert(1)>&'q".txt` })], false);
    expect(page).toContain("&lt;img src=x onerror=alert(1)&gt;&amp;&#39;q&quot;.txt");
    expect(page).not.toContain("<img");
    expect(page).toContain(">example.test</div>");
    expect(page).toContain(`href="kiv-ui://open:${record({}).id}"`);
  });

  test("the clear button only while something has ended; the empty state otherwise", () => {
    expect(downloads_popup([], false)).toContain("Nothing yet.");
    expect(downloads_popup([], false)).not.toContain('href="kiv-ui://clear"');
    const active = downloads_popup([record({ status: "active" })], true);
    expect(active).toContain("Загружается…");
    expect(active).not.toContain('href="kiv-ui://clear"');
    expect(active).not.toContain("kiv-ui://open:");
    expect(downloads_popup([record({ status: "failed" })], false)).toContain('href="kiv-ui://clear"');
  });

  test("Open and Folder act only for a finished download with a file", () => {
    const done = record({});
    const failed = record({ id: "f", status: "failed" });
    const pathless = record({ id: "p", path: "" });
    download_store.setState({ items: [done, failed, pathless] });
    for (const id of [done.id, failed.id, pathless.id, "gone"]) {
      downloads_action(`open:${id}`, () => {});
      downloads_action(`reveal:${id}`, () => {});
    }
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["open_path", { path: "/d/a.txt" }],
      ["reveal_path", { path: "/d/a.txt" }],
    ]);
    downloads_action(`rm:${failed.id}`, () => {});
    expect(download_store.getState().items.map((r) => r.id)).toEqual([done.id, pathless.id]);
  });
});
