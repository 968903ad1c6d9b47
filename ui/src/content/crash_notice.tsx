import { RotateCw } from "lucide-react";
import { useUiText } from "../texts/ui_text";
import { reload_page } from "./page_crash";

// Stands where a tab's page was when its web process ended.
export function CrashNotice({ label }: { label: string }) {
  const t = useUiText();
  return (
    <div
      data-kiv-crash-notice=""
      className="absolute inset-0 flex flex-col items-center justify-center gap-3 rounded-lg"
      style={{ color: "var(--text)" }}
    >
      <div style={{ fontSize: 15, fontWeight: 500 }}>{t("page_crashed")}</div>
      <div style={{ fontSize: 12, color: "var(--text-dim)" }}>{t("page_crashed_hint")}</div>
      <button
        type="button"
        data-kiv-crash-reload=""
        className="mt-1 flex cursor-pointer items-center gap-2 rounded-full"
        style={{ height: "2.25rem", padding: "0 1.1rem", fontSize: 13, background: "var(--btn-bg)", color: "var(--btn-fg)" }}
        onClick={() => void reload_page(label).catch(() => {})}
      >
        <RotateCw size={13} strokeWidth={1.6} />
        {t("reload_page")}
      </button>
    </div>
  );
}
