import { native_bridge, type Rect } from "../bridge/native_bridge";
import { is_page_url } from "../shared/ids";
import { is_crashed } from "../tabs/crash_store";
import { loading_store } from "../tabs/loading_store";
import type { Tab } from "../tabs/tab_store";
import { is_glass_exempt } from "./glass_exempt_domains";

export const max_live_webviews = 6;
export const MIN_AREA = 100;
export const MIN_TOP = 60;
export const INSET_ROOM = 120;
export const PARK_AT = -100000;
export const PARKED_FALLBACK = { width: 1280, height: 800 };
export const GLASS_SETTLE_MS = 800;
export const RECREATE_PAUSE_MS = 120;
export const RELAYOUT_POLL_MS = 150;

export interface LiveView {
  url: string;
  glass: boolean;
  adblock: boolean;
  proxy: boolean;
}

export interface HostInput {
  tabs: readonly Tab[];
  activeId: string;
  suppressed: boolean;
  // The glass switch as it stood when it last settled, not as it is this instant.
  glass: boolean;
  adblock: boolean;
  proxy: boolean;
  // Tabs whose web process ended, with the address they showed (crash_store).
  crashed?: Readonly<Record<string, string>>;
}

export const rect_key = (r: Rect) => `${r.x},${r.y},${r.width},${r.height}`;

const next_frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const ignore = () => {};

// Places the tabs' page web views: only the active one stands in the page area, the others are
// parked far outside the window, and at most six stay alive. Every change of the maps below is
// made before the command it stands for is sent, so overlapping runs never create a label twice.
export class WebviewHostCore {
  readonly live_views = new Map<string, LiveView>();
  activation_order: string[] = [];
  readonly parked_labels = new Set<string>();
  shown_label: string | null = null;
  shown_key = "";
  right_inset = 0;
  private run = 0;
  private closed = false;
  private frame_request: number | null = null;
  private element: Element | null = null;
  private placing = new Map<string, Promise<void>>();
  // Told of every page web view created: a new web view takes the keyboard focus.
  on_created: () => void = () => {};

  // The page area whose rectangle the active page takes.
  open(element: Element | null) {
    this.element = element;
    this.closed = false;
  }

  measure(): Rect | null {
    const el = this.element;
    if (!el) return null;
    const r = el.getBoundingClientRect();
    if (r.width < MIN_AREA || r.height < MIN_AREA || r.top < MIN_TOP) return null;
    const rect = { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };
    if (this.right_inset > 0) rect.width -= Math.max(0, Math.min(this.right_inset, rect.width - INSET_ROOM));
    return rect;
  }

  parked_rect(rect: Rect | null = this.measure()): Rect {
    const size = rect ?? PARKED_FALLBACK;
    return { x: PARK_AT, y: PARK_AT, width: size.width, height: size.height };
  }

  // Placements of one web view go out one after another: the native side runs each command as a
  // task of its own, so two unanswered ones could land in either order, and a nudge overtaken by
  // the park that followed it would leave a parked page in the page area.
  private place(label: string, rect: Rect): Promise<void> {
    const send = () => native_bridge.setBounds(label, rect).then(ignore, ignore);
    const before = this.placing.get(label);
    const next = before ? before.then(send) : send();
    this.placing.set(label, next);
    void next.then(() => {
      if (this.placing.get(label) === next) this.placing.delete(label);
    });
    return next;
  }

  // Placements wait for the view they are for: sent before it exists, the engine refuses them, and a
  // park refused so would leave that page standing over the active one once it is made.
  private hold_placements(label: string, until: Promise<unknown>) {
    const before = this.placing.get(label);
    const gate = (before ? before.then(() => until) : until).then(ignore, ignore);
    this.placing.set(label, gate);
    void gate.then(() => {
      if (this.placing.get(label) === gate) this.placing.delete(label);
    });
  }

  // Called when a run takes a label as the active page, before anything is awaited, so that the
  // order is the order of activation: a run that resumes after a newer one has begun never moves
  // its page in front of the newer page.
  touch(label: string) {
    this.activation_order = [...this.activation_order.filter((l) => l !== label), label];
  }

  // The least recently activated pages go first; their destroys queue behind the create that made
  // one too many.
  private evict_beyond_limit(keep: string) {
    while (this.live_views.size > max_live_webviews) {
      const victim = this.activation_order.find((l) => l !== keep && this.live_views.has(l));
      if (victim === undefined) break;
      void this.drop(victim);
    }
  }

  async drop(label: string) {
    this.live_views.delete(label);
    this.parked_labels.delete(label);
    this.activation_order = this.activation_order.filter((l) => l !== label);
    if (this.shown_label === label) {
      this.shown_label = null;
      this.shown_key = "";
    }
    loading_store.getState().setLoading(label, false);
    await native_bridge.destroy(label).catch(ignore);
  }

  park(label: string) {
    if (this.parked_labels.has(label)) return;
    this.parked_labels.add(label);
    if (this.shown_label === label) {
      this.shown_label = null;
      this.shown_key = "";
    }
    void this.place(label, this.parked_rect());
  }

  // The one-pixel nudge makes the engine lay out and paint the page at its new place. A later run
  // may park the label or show another rectangle while this one waits; then it stops, so that a
  // stale nudge never pulls a parked page back over the active one.
  async show(label: string) {
    const rect = this.measure();
    if (!rect) return;
    const key = rect_key(rect);
    if (this.shown_label === label && this.shown_key === key) return;
    this.parked_labels.delete(label);
    this.shown_label = label;
    this.shown_key = key;
    const current = () => !this.closed && this.shown_label === label && this.shown_key === key;
    await this.place(label, rect);
    await next_frame();
    if (!current()) return;
    await this.place(label, { ...rect, height: Math.max(1, rect.height - 1) });
    if (!current()) return;
    await this.place(label, rect);
  }

  async reconcile(input: HostInput) {
    const run = ++this.run;
    const cancelled = () => this.closed || run !== this.run;
    const { tabs, activeId, suppressed } = input;

    // A dead page's view goes like a closed tab's: it can only show its last frame, and the tab
    // gets a fresh one once it is reloaded.
    const crashed = input.crashed ?? {};
    const standing = new Set(tabs.filter((t) => !is_crashed(crashed, t)).map((t) => t.id));
    for (const label of [...this.live_views.keys()]) {
      if (!standing.has(label)) await this.drop(label);
    }
    if (cancelled()) return;

    const active = tabs.find((t) => t.id === activeId);
    const page = active && is_page_url(active.url) && standing.has(active.id) ? active : null;
    if (page) {
      const label = page.id;
      const want = {
        glass: input.glass && !is_glass_exempt(page.url),
        adblock: input.adblock,
        proxy: input.proxy,
      };
      const old = this.live_views.get(label);
      if (old && (old.glass !== want.glass || old.adblock !== want.adblock || old.proxy !== want.proxy)) {
        await this.drop(label);
        await pause(RECREATE_PAUSE_MS);
        if (cancelled()) return;
      }

      const record = this.live_views.get(label);
      if (record) {
        this.touch(label);
        if (record.url !== page.url) {
          const url = page.url;
          const before = record.url;
          // Taken as the view's address before the answer: a run that starts meanwhile (any store
          // change starts one) would otherwise send the page there a second time.
          record.url = url;
          try {
            await native_bridge.navigate(label, url);
          } catch (e) {
            if (record.url === url) record.url = before;
            console.error("[Kiv] webview_navigate failed", e);
          }
        }
      } else {
        const rect = this.measure();
        if (!rect && !suppressed) return;
        const fresh: LiveView = { url: page.url, ...want };
        this.live_views.set(label, fresh);
        if (suppressed) this.parked_labels.add(label);
        else this.parked_labels.delete(label);
        const at = suppressed || !rect ? this.parked_rect(rect) : rect;
        const created = native_bridge.create(label, page.url, at, want.glass, want.adblock, want.proxy);
        this.hold_placements(label, created);
        // Counted and evicted for before the answer: a newer run may supersede this one while the
        // engine builds the view, and the view is live all the same.
        this.touch(label);
        this.evict_beyond_limit(label);
        try {
          await created;
          this.on_created();
        } catch (e) {
          if (this.live_views.get(label) === fresh) {
            this.live_views.delete(label);
            this.parked_labels.delete(label);
          }
          console.error("[Kiv] webview_create failed", e);
        }
        if (cancelled()) return;
      }
    }

    for (const label of [...this.live_views.keys()]) {
      if (page && label === page.id && !suppressed) await this.show(label);
      else this.park(label);
    }
  }

  set_right_inset(px: number) {
    this.right_inset = px;
    if (this.shown_label === null) return;
    const rect = this.measure();
    if (!rect) return;
    this.shown_key = rect_key(rect);
    void this.place(this.shown_label, rect);
  }

  // Coalesced to one measurement per frame; no nudge, and nothing sent while the rectangle holds.
  request_layout() {
    if (this.frame_request !== null) cancelAnimationFrame(this.frame_request);
    this.frame_request = requestAnimationFrame(() => {
      this.frame_request = null;
      this.layout_now();
    });
  }

  // The poll measures at once: asking for a frame wakes the window's frame clock in the shell and
  // the engine's rendering, several times a second for as long as the program runs. A frame
  // already asked for measures anyway.
  poll_layout() {
    if (this.frame_request === null) this.layout_now();
  }

  private layout_now() {
    if (this.closed || this.shown_label === null) return;
    const rect = this.measure();
    if (!rect) return;
    const key = rect_key(rect);
    if (key === this.shown_key) return;
    this.shown_key = key;
    void this.place(this.shown_label, rect);
  }

  // The page reported where it is now, so a later run must not take the tab's new address for a
  // new destination and navigate the page to where it already is.
  note_address(label: string, url: string) {
    const record = this.live_views.get(label);
    if (record && is_page_url(url)) record.url = url;
  }

  close() {
    this.closed = true;
    this.run++;
    if (this.frame_request !== null) cancelAnimationFrame(this.frame_request);
    this.frame_request = null;
    for (const label of [...this.live_views.keys()]) void this.drop(label);
  }
}
