import { useUiText } from "../texts/ui_text";
import { hang_store } from "../tabs/hang_store";
import { stop_hung_page } from "./page_hang";

const button = { height: "2.25rem", padding: "0 1.1rem", fontSize: 13 } as const;

// Stands where a tab's page was while its web process doesn't answer.
export function HangNotice({ label }: { label: string }) {
  const t = useUiText();
  return (
    <div
      data-kiv-hang-notice=""
      className="absolute inset-0 flex flex-col items-center justify-center gap-3 rounded-lg"
      style={{ color: "var(--text)" }}
    >
      <div style={{ fontSize: 15, fontWeight: 500 }}>{t("page_hung")}</div>
      <div style={{ fontSize: 12, color: "var(--text-dim)" }}>{t("page_hung_hint")}</div>
      <div className="mt-1 flex gap-2">
        <button
          type="button"
          data-kiv-hang-wait=""
          className="cursor-pointer rounded-full"
          style={{ ...button, background: "var(--surface-active)", color: "var(--text)" }}
          onClick={() => hang_store.getState().wait(label)}
        >
          {t("page_hung_wait")}
        </button>
        <button
          type="button"
          data-kiv-hang-stop=""
          className="cursor-pointer rounded-full"
          style={{ ...button, background: "var(--btn-bg)", color: "var(--btn-fg)" }}
          onClick={() => stop_hung_page(label)}
        >
          {t("page_hung_stop")}
        </button>
      </div>
    </div>
  );
}
