import { HardDrive, X } from "lucide-react";
import { useStore } from "zustand";
import { storage_status, type StorageProblem } from "../shared/storage_status";
import type { TextKey } from "../texts/interface_texts";
import { useUiText } from "../texts/ui_text";

const headline: Record<StorageProblem, TextKey> = {
  "disk-full": "storage_disk_full",
  "read-only": "storage_read_only",
  refused: "storage_refused",
};

// Told once, in the layout above the page (a page's web view would cover anything laid over the
// page area), until the user puts it away.
export function StorageNotice() {
  const t = useUiText();
  const problem = useStore(storage_status, (s) => (s.dismissed ? null : s.problem));
  if (!problem) return null;
  return (
    <div role="alert" data-kiv-storage-notice={problem} className="storage-notice">
      <HardDrive size={15} strokeWidth={1.7} style={{ color: "var(--accent)", flexShrink: 0 }} />
      <div className="min-w-0 flex-1">
        <div data-kiv-storage-headline="" style={{ fontSize: 12.5, fontWeight: 500 }}>
          {t(headline[problem])}
        </div>
        <div style={{ fontSize: 11.5, color: "var(--text-dim)" }}>
          {t(problem === "refused" ? "storage_refused_hint" : "storage_kept_hint")}
        </div>
      </div>
      <button
        type="button"
        aria-label={t("storage_notice_hide")}
        className="flex h-6 w-6 cursor-pointer items-center justify-center rounded-md hover:bg-[var(--surface-hover)]"
        style={{ color: "var(--text-dim)" }}
        onClick={() => storage_status.getState().dismiss()}
      >
        <X size={13} strokeWidth={1.8} />
      </button>
    </div>
  );
}
