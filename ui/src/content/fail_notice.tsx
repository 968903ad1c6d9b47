import { CloudOff, RotateCw, ShieldAlert } from "lucide-react";
import { useEffect, useRef } from "react";
import type { PageFailure, PageFailureReason } from "../tabs/load_result_store";
import type { TextKey } from "../texts/interface_texts";
import { useUiText } from "../texts/ui_text";
import { reload_page } from "./page_crash";

const WORDS: Record<PageFailureReason, { title: TextKey; hint: TextKey }> = {
  offline: { title: "page_failed_offline", hint: "page_failed_offline_hint" },
  "name-not-found": { title: "page_failed_not_found", hint: "page_failed_not_found_hint" },
  refused: { title: "page_failed_refused", hint: "page_failed_refused_hint" },
  "timed-out": { title: "page_failed_timed_out", hint: "page_failed_timed_out_hint" },
  certificate: { title: "page_failed_certificate", hint: "page_failed_certificate_hint" },
  "bad-port": { title: "page_failed_bad_port", hint: "page_failed_bad_port_hint" },
  failed: { title: "page_failed_other", hint: "page_failed_other_hint" },
};

function host_of(url: string): string {
  try {
    return new URL(url).host || url;
  } catch {
    return url;
  }
}

// Stands where a tab's page would be when it didn't load: which host, why in plain words, and a way
// to try again. A certificate the engine doesn't trust has no way past it.
export function FailNotice({ label, failure }: { label: string; failure: PageFailure }) {
  const t = useUiText();
  const retry = useRef<HTMLButtonElement>(null);
  const words = WORDS[failure.reason];
  // The page that had the keyboard focus gave it up for this notice: Enter tries again. Focus the
  // user put somewhere else stays there.
  useEffect(() => {
    const active = document.activeElement;
    if (!active || active === document.body) retry.current?.focus();
  }, [label, failure]);
  const Icon = failure.reason === "certificate" ? ShieldAlert : CloudOff;

  return (
    <div
      data-kiv-fail-notice={failure.reason}
      className="absolute inset-0 flex flex-col items-center justify-center gap-3 rounded-lg px-8 text-center"
      style={{ color: "var(--text)" }}
    >
      <Icon size={28} strokeWidth={1.4} color="var(--text-dim)" />
      <div data-kiv-fail-title="" style={{ fontSize: 17, fontWeight: 500 }}>
        {t(words.title)}
      </div>
      <div data-kiv-fail-host="" style={{ fontSize: 13, fontWeight: 500 }}>
        {host_of(failure.url)}
      </div>
      <div data-kiv-fail-hint="" style={{ fontSize: 12, maxWidth: 460, color: "var(--text-dim)" }}>
        {t(words.hint)}
      </div>
      <button
        ref={retry}
        type="button"
        data-kiv-fail-retry=""
        className="mt-1 flex cursor-pointer items-center gap-2 rounded-full"
        style={{ height: "2.25rem", padding: "0 1.1rem", fontSize: 13, background: "var(--btn-bg)", color: "var(--btn-fg)" }}
        onClick={() => void reload_page(label).catch(() => {})}
      >
        <RotateCw size={13} strokeWidth={1.6} />
        {t("try_again")}
      </button>
      {failure.reason === "failed" && failure.detail !== "" && (
        <div data-kiv-fail-detail="" style={{ fontSize: 11, maxWidth: 460, color: "var(--text-dim)" }}>
          {failure.detail}
        </div>
      )}
    </div>
  );
}
