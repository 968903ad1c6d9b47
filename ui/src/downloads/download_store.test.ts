import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { install_fake_ipc } from "../test/fake_ipc";
import { badge_text, create_download_store, download_store, type DownloadRecord } from "./download_store";
import { on_download_event } from "./download_events";
import {
  downloads_action,
  downloads_layout,
  downloads_popup,
  downloads_popup_height,
  downloads_progress_script,
  format_size,
} from "./downloads_popup";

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

describe("what the native side reports of a download by its id", () => {
  const ID = "d7c1f0a2-5b3e-4c1d-9e8f-0a1b2c3d4e5f";
  const ID2 = "a1b2c3d4-0000-4000-8000-000000000002";
  const event = (p: Record<string, unknown>) => on_download_event({ url: "https://a.test/big.iso", ...p });

  test("progress and a failure with its reason reach the row of that id, even among two of one address", () => {
    event({ phase: "start", id: ID, name: "big.iso", path: "/d/big.iso" });
    event({ phase: "start", id: ID2, name: "big (1).iso", path: "/d/big (1).iso" });
    event({ phase: "progress", id: ID, received: 1536, total: 4096 });
    event({ phase: "progress", id: ID2, received: 10, total: null });
    event({ phase: "progress", id: "unknown", received: 99, total: 100 });
    event({ phase: "progress", id: ID, received: "lots", total: 1 });
    const [second, first] = download_store.getState().items;
    expect([first.id, first.received, first.total]).toEqual([ID, 1536, 4096]);
    expect([second.id, second.received, second.total]).toEqual([ID2, 10, null]);

    // The older one fails: the newer one of the same address keeps running.
    event({ phase: "finish", id: ID, path: null, success: false, reason: "connection-lost" });
    expect(download_store.getState().items.map((r) => [r.id, r.status, r.reason, r.received])).toEqual([
      [ID2, "active", undefined, 10],
      [ID, "failed", "connection-lost", undefined],
    ]);
    event({ phase: "finish", id: ID2, path: "/d/big (1).iso", success: true });
    expect(download_store.getState().items[0].status).toBe("done");
    // A restart keeps the reason, not the progress.
    expect(create_download_store().getState().items.map((r) => [r.status, r.reason])).toEqual([
      ["done", undefined],
      ["failed", "connection-lost"],
    ]);
  });

  test("✕ on a running download asks to cancel it and keeps its row; on a finished one removes it", () => {
    event({ phase: "start", id: ID, name: "big.iso", path: "/d/big.iso" });
    downloads_action(`cancel:${ID}`, () => {});
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([["download_cancel", { id: ID }]]);
    expect(rows()).toEqual([["big.iso", "active", "/d/big.iso"]]);
    event({ phase: "finish", id: ID, path: null, success: false, reason: "cancelled" });
    // Once it has ended there is nothing to cancel.
    downloads_action(`cancel:${ID}`, () => {});
    expect(fake.calls).toHaveLength(1);
    expect(downloads_popup(download_store.getState().items, false)).toContain(">Cancelled</div>");
    expect(downloads_popup(download_store.getState().items, true)).toContain(">Отменено</div>");
  });

  test("the rows say how far a download is and why one failed, in both languages", () => {
    event({ phase: "start", id: ID, name: "big.iso", path: "/d/big.iso" });
    const running = downloads_popup(download_store.getState().items, false);
    expect(running).toContain(">Downloading…</div>");
    expect(running).toContain(`href="kiv-ui://cancel:${ID}"`);
    expect(running).not.toContain(`kiv-ui://rm:${ID}`);
    event({ phase: "progress", id: ID, received: 13 * 1024 * 1024, total: 60 * 1024 * 1024 });
    const items = download_store.getState().items;
    expect(downloads_popup(items, false)).toContain(">13.0 MB of 60.0 MB</div>");
    expect(downloads_popup(items, false)).toContain('class="dlfill" style="width:21.7%"');
    expect(downloads_popup(items, true)).toContain(">13,0 МБ из 60,0 МБ</div>");
    for (const [reason, en, ru] of [
      ["connection-lost", "Failed: connection lost", "Не удалось: связь прервалась"],
      ["disk-full", "Failed: disk full", "Не удалось: диск заполнен"],
      ["no-permission", "Failed: no permission to write", "Не удалось: нет прав на запись"],
      ["failed", "Failed", "Не удалось"],
      ["constructor", "Failed", "Не удалось"],
    ]) {
      const failed = [{ ...items[0], status: "failed" as const, reason }];
      expect(downloads_popup(failed, false)).toContain(`>${en}</div>`);
      expect(downloads_popup(failed, true)).toContain(`>${ru}</div>`);
    }
  });

  test("progress is patched into the open pop-up; only a change of its rows composes it anew", () => {
    event({ phase: "start", id: ID, name: "big.iso", path: "/d/big.iso" });
    const before = downloads_layout(download_store.getState().items);
    expect(downloads_progress_script(download_store.getState().items, false)).toBeNull();
    event({ phase: "progress", id: ID, received: 2048, total: 4096 });
    const items = download_store.getState().items;
    expect(downloads_layout(items)).toBe(before);
    const script = downloads_progress_script(items, false) ?? "";
    document.body.innerHTML = downloads_popup([{ ...items[0], received: 0 }], false).replace(/^.*<body>|<script>.*$/gs, "");
    new Function(script)();
    expect(document.querySelector(".dlsub")?.textContent).toBe("2.0 KB of 4.0 KB");
    expect((document.querySelector(".dlfill") as HTMLElement).style.width).toBe("50%");
    event({ phase: "finish", id: ID, path: "/d/big.iso", success: true });
    expect(downloads_layout(download_store.getState().items)).not.toBe(before);
  });

  test.each([
    [0, "0 B", "0 Б"],
    [1023, "1023 B", "1023 Б"],
    [1024, "1.0 KB", "1,0 КБ"],
    [200 * 1024 * 1024, "200.0 MB", "200,0 МБ"],
    [3.5 * 1024 ** 3, "3.5 GB", "3,5 ГБ"],
  ])("%i bytes read %s", (bytes, en, ru) => {
    expect([format_size(bytes, false), format_size(bytes, true)]).toEqual([en, ru]);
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
