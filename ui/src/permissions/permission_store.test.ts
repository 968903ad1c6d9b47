import { afterEach, beforeEach, expect, test } from "vitest";
import { flush, install_fake_ipc } from "../test/fake_ipc";
import { ANSWER_GUARD_MS, permission_popup, permission_popup_height } from "./permission_popup";
import { as_permission_request, permission_store, type PermissionRequest } from "./permission_store";

let fake: ReturnType<typeof install_fake_ipc>;
beforeEach(() => {
  permission_store.setState({ queue: [] });
  fake = install_fake_ipc(() => null);
});
afterEach(() => fake.uninstall());

const req = (id: string, label: string, site: string, what: PermissionRequest["what"]): PermissionRequest => ({ id, label, site, what });

test("an answer settles every waiting request of its site that asks the same, and nothing else", async () => {
  const s = permission_store.getState();
  s.ask(req("1", "tab-a", "https://meet.test", ["camera", "microphone"]));
  s.ask(req("2", "tab-b", "https://meet.test", ["microphone", "camera"]));
  s.ask(req("3", "tab-b", "https://meet.test", ["location"]));
  s.ask(req("4", "tab-c", "https://other.test", ["camera", "microphone"]));
  s.ask(req("1", "tab-a", "https://meet.test", ["camera", "microphone"]));
  permission_store.getState().answer("1", true);
  await flush();
  expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
    ["permission_answer", { label: "tab-a", id: "1", allow: true }],
    ["permission_answer", { label: "tab-b", id: "2", allow: true }],
  ]);
  expect(permission_store.getState().queue.map((r) => r.id)).toEqual(["3", "4"]);
  permission_store.getState().forgetTab("tab-b");
  expect(permission_store.getState().queue.map((r) => r.id)).toEqual(["4"]);
});

test("only well-formed requests of known kinds are taken", () => {
  expect(as_permission_request({ id: "1", label: "t", site: "https://a.test", what: ["location"] })).toEqual(
    req("1", "t", "https://a.test", ["location"]),
  );
  for (const bad of [null, "x", { id: 1, label: "t", site: "s", what: ["camera"] }, { id: "1", label: "t", site: "s", what: [] }, { id: "1", label: "t", site: "s", what: ["camera", "screen"] }])
    expect(as_permission_request(bad)).toBeNull();
});

test("the prompt names the site and what it asks, in both languages, as text", () => {
  const r = req("1", "t", "https://<b>evil</b>.test:8443", ["camera", "microphone"]);
  const en = permission_popup(r, false);
  expect(en).toContain("Use your camera");
  expect(en).toContain("Use your microphone");
  expect(en).not.toContain("<b>evil</b>");
  expect(en).toContain('href="kiv-ui://allow"');
  expect(en).toContain('href="kiv-ui://block"');
  expect(en).toContain(`},${ANSWER_GUARD_MS})`);
  const ru = permission_popup(req("2", "t", "http://127.0.0.1:8080", ["location", "notifications"]), true);
  expect(ru).toContain("<b>127.0.0.1:8080</b> запрашивает доступ:");
  expect(ru).toContain("Ваше местоположение");
  expect(ru).toContain("Разрешить");
  expect(permission_popup_height(r)).toBe(166);
});
