import { AnimatePresence, motion } from "framer-motion";
import {
  BookOpen,
  ListTree,
  LoaderCircle,
  MessageSquare,
  Send,
  Settings,
  Sparkles,
  Trash2,
  TriangleAlert,
  WandSparkles,
  X,
  type LucideIcon,
} from "lucide-react";
import { Fragment, useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import { is_web_url, random_uuid } from "../shared/ids";
import { SETTINGS_URL, tab_store } from "../tabs/tab_store";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { AiChatError, ai_chat, type RequestMessage } from "./ai_chat";
import { ai_store, shared_endpoint, type AiState } from "./ai_store";
import { ai_failure_text, provider_setup_hint, type AiFailure } from "./ai_texts";
import type { TextKey } from "../texts/interface_texts";

export interface ChatMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  // A message whose request failed keeps the mark after the error has gone.
  failed?: boolean;
}

export interface AiPanelProps {
  open: boolean;
  onClose(): void;
}

// The page's address only when it is a web page; the internal pages have none worth telling.
export function page_url(url: string | undefined): string | null {
  return url !== undefined && is_web_url(url) ? url : null;
}

export function system_message(url: string | null): string {
  const viewing = url === null ? "" : `The user is currently viewing: ${url}`;
  return (
    "You are Kiv, a concise, helpful AI assistant living in a private browser sidebar. " +
    viewing +
    " Answer in the user's language. Be direct, no fluff."
  );
}

interface QuickAction {
  label: TextKey;
  icon: LucideIcon;
  prompt(url: string | null): string;
}

// The prompts carry the address alone: nothing of the page itself is read.
export const quick_actions: readonly QuickAction[] = [
  {
    label: "summarize_page",
    icon: BookOpen,
    prompt: (url) => `Summarize the page at ${url ?? "the current site"} concisely.`,
  },
  { label: "key_points", icon: ListTree, prompt: (url) => `List the key points from ${url ?? "the current page"}.` },
  { label: "rewrite_selection", icon: WandSparkles, prompt: () => "Rewrite the selected text to be clearer." },
  { label: "ask_about_page", icon: MessageSquare, prompt: (url) => `Tell me about ${url ?? "the current page"}.` },
];

function key_of(s: AiState): string {
  return Object.hasOwn(s.apiKeys, s.provider) ? s.apiKeys[s.provider] : "";
}

const is_ready = (s: AiState) => shared_endpoint(s) !== null || key_of(s) !== "";

function active_url(): string | null {
  const { tabs, activeId } = tab_store.getState();
  return page_url(tabs.find((t) => t.id === activeId)?.url);
}

// Kept as what went wrong, not as a text, so that it reads in the language of the moment.
type PanelError = { failure: AiFailure } | { key: TextKey } | { text: string };

const panel_error = (e: unknown): PanelError =>
  e instanceof AiChatError ? { failure: e.failure } : { text: e instanceof Error ? e.message : String(e) };

// The conversation lives here and not in the drawn panel, so closing the panel keeps it, and a
// request that is still running lands in it when it answers.
export function AiPanel({ open, onClose }: AiPanelProps) {
  const t = useUiText();
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<PanelError | null>(null);
  const ru = useStore(locale_store, (s) => s.locale === "ru");
  const provider = useStore(ai_store, (s) => s.provider);
  // What a send reads at once, before the next render has caught up (two sends in one tick).
  const now = useRef({ messages, busy });
  const ready = useStore(ai_store, is_ready);
  const openOrFocus = useStore(tab_store, (s) => s.openOrFocus);
  const tabs = useStore(tab_store, (s) => s.tabs);
  const activeId = useStore(tab_store, (s) => s.activeId);
  const url = page_url(tabs.find((tab) => tab.id === activeId)?.url);

  // The keys are read when the panel first opens, and again on opening after a read that failed.
  useEffect(() => {
    if (open) void ai_store.load_keys();
  }, [open]);

  const set_messages = (next: (m: ChatMessage[]) => ChatMessage[]) => {
    now.current.messages = next(now.current.messages);
    setMessages(now.current.messages);
  };
  const set_busy = (on: boolean) => {
    now.current.busy = on;
    setBusy(on);
  };

  const send = async (given?: string) => {
    const text = (given ?? input).trim();
    if (text === "" || now.current.busy) return;
    const settings = ai_store.getState();
    if (!is_ready(settings)) {
      setError({ key: "ai_no_key" });
      return;
    }
    setError(null);
    setInput("");
    const id = random_uuid();
    set_messages((m) => [...m, { id, role: "user", content: text }]);
    set_busy(true);
    const request: RequestMessage[] = [
      { role: "system", content: system_message(active_url()) },
      ...now.current.messages.map(({ role, content }) => ({ role, content })),
    ];
    try {
      const reply = await ai_chat({
        provider: settings.provider,
        apiKey: key_of(settings),
        model: settings.model,
        messages: request,
        sharedEndpoint: shared_endpoint(settings),
      });
      set_messages((m) => [...m, { id: random_uuid(), role: "assistant", content: reply }]);
    } catch (e) {
      setError(panel_error(e));
      set_messages((m) => m.map((msg) => (msg.id === id ? { ...msg, failed: true } : msg)));
    } finally {
      set_busy(false);
    }
  };

  const clear = () => {
    set_messages(() => []);
    setError(null);
  };

  const on_key = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    void send();
  };

  const area = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = area.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
  }, [messages, busy]);

  const go_settings = () => openOrFocus(SETTINGS_URL);
  const error_text =
    error === null ? null : "failure" in error ? ai_failure_text(error.failure, ru) : "key" in error ? t(error.key) : error.text;

  return (
    <AnimatePresence>
      {open && (
        <motion.aside
          key="ai-panel"
          data-testid="ai-panel"
          aria-label={t("kiv_ai")}
          className="chrome flex h-full w-[340px] shrink-0 flex-col border-l border-[var(--border)]"
          initial={{ x: 340, opacity: 0 }}
          animate={{ x: 0, opacity: 1 }}
          exit={{ x: 340, opacity: 0 }}
          transition={{ type: "spring", damping: 26, stiffness: 240 }}
        >
          <header className="flex h-[2.5rem] shrink-0 items-center gap-2 border-b border-[var(--border)] px-[0.75rem]">
            <Sparkles size={12} className="text-[var(--accent)]" />
            <span className="text-[12px] text-[var(--text)]">{t("kiv_ai")}</span>
            <span className="flex-1" />
            {messages.length > 0 && (
              <HeaderButton tooltip={t("clear")} onClick={clear}>
                <Trash2 size={13} />
              </HeaderButton>
            )}
            <HeaderButton tooltip={t("settings")} onClick={go_settings} testId="ai-settings">
              <Settings size={13} />
            </HeaderButton>
            <HeaderButton label={t("close")} onClick={onClose}>
              <X size={13} />
            </HeaderButton>
          </header>

          <div ref={area} className="flex min-h-0 flex-1 flex-col gap-[0.75rem] overflow-y-auto p-[0.75rem]">
            {messages.length === 0 ? (
              <>
                {!ready && (
                  <button
                    type="button"
                    onClick={go_settings}
                    className={
                      "rounded-lg border border-[var(--accent)] bg-[var(--accent-soft)] px-3 py-2 text-left " +
                      "text-[12px] text-[var(--text)]"
                    }
                  >
                    <div>{t("ai_setup_needed")}</div>
                    <div className="opacity-70">{provider_setup_hint(provider, ru) ?? t("ai_setup_hint")}</div>
                  </button>
                )}
                <div className="text-[11px] uppercase text-[var(--text-dim)]">{t("quick_actions")}</div>
                {quick_actions.map(({ label, icon: Icon, prompt }) => (
                  <motion.button
                    key={label}
                    type="button"
                    whileHover={{ x: 2 }}
                    whileTap={{ scale: 0.98 }}
                    onClick={() => void send(prompt(url))}
                    className={
                      "flex h-[2.5rem] shrink-0 items-center gap-2 rounded-lg border-0 bg-[var(--surface)] px-3 " +
                      "text-left text-[12.5px] text-[var(--text)]"
                    }
                  >
                    <Icon size={13} className="shrink-0 text-[var(--accent)]" />
                    {t(label)}
                  </motion.button>
                ))}
              </>
            ) : (
              messages.map((m) => (
                <Fragment key={m.id}>
                  <motion.div
                    data-role={m.role}
                    data-failed={m.failed ? "" : undefined}
                    initial={{ opacity: 0, y: 4 }}
                    animate={{ opacity: 1, y: 0 }}
                    className={
                      "max-w-[90%] whitespace-pre-wrap break-words rounded-lg px-3 py-2 text-[12.5px] text-[var(--text)] " +
                      (m.role === "user" ? "self-end bg-[var(--accent-soft)]" : "self-start bg-[var(--surface)]")
                    }
                    style={m.failed ? { border: "1px solid rgba(220,38,38,0.55)" } : undefined}
                  >
                    {m.content}
                  </motion.div>
                  {m.failed && (
                    <div data-kiv-not-answered="" className="-mt-[0.5rem] flex items-center gap-1 self-end text-[10.5px] text-[var(--text-dim)]">
                      <TriangleAlert size={10} color="#dc2626" />
                      {t("ai_not_answered")}
                    </div>
                  )}
                </Fragment>
              ))
            )}
            {busy && (
              <div
                role="status"
                className={
                  "flex max-w-[90%] items-center gap-2 self-start rounded-lg bg-[var(--surface)] px-3 py-2 " +
                  "text-[12.5px] text-[var(--text-dim)]"
                }
              >
                <LoaderCircle size={13} className="animate-spin" />
                {t("ai_thinking")}
              </div>
            )}
            {error_text !== null && (
              <div
                role="alert"
                className="kiv-error-text whitespace-pre-wrap break-words rounded-lg bg-[rgba(220,38,38,0.15)] px-3 py-2 text-[11.5px] text-[#ff8a8a]"
              >
                {error_text}
              </div>
            )}
          </div>

          <div className="shrink-0 border-t border-[var(--border)] p-[0.5rem]">
            <div className="flex h-[2.5rem] items-center gap-2 rounded-lg bg-[var(--surface)] pl-3 pr-1">
              <input
                value={input}
                disabled={busy}
                placeholder={t("ai_placeholder")}
                onChange={(e) => setInput(e.target.value)}
                onKeyDown={on_key}
                className="min-w-0 flex-1 border-0 bg-transparent text-[12.5px] text-[var(--text)] outline-none"
              />
              <button
                type="button"
                data-ai-send=""
                disabled={busy || input.trim() === ""}
                onClick={() => void send()}
                className={
                  "flex h-[1.75rem] w-[1.75rem] shrink-0 items-center justify-center rounded-md border-0 " +
                  "bg-transparent p-0 text-[var(--accent)] disabled:opacity-40"
                }
              >
                <Send size={13} />
              </button>
            </div>
          </div>
        </motion.aside>
      )}
    </AnimatePresence>
  );
}

function HeaderButton({
  children,
  onClick,
  tooltip,
  label,
  testId,
}: {
  children: ReactNode;
  onClick(): void;
  tooltip?: string;
  label?: string;
  testId?: string;
}) {
  return (
    <button
      type="button"
      data-testid={testId}
      aria-label={label ?? tooltip}
      data-tooltip={tooltip}
      onClick={onClick}
      className={
        "flex h-[1.5rem] w-[1.5rem] items-center justify-center rounded-md border-0 bg-transparent p-0 " +
        "text-[var(--text-dim)] transition-colors hover:bg-[var(--surface-hover)] hover:text-white"
      }
    >
      {children}
    </button>
  );
}
