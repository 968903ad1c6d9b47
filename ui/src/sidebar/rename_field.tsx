import { useEffect, useRef } from "react";

export interface RenameFieldProps {
  value: string;
  onChange: (value: string) => void;
  onSubmit: () => void;
  onCancel: () => void;
  label: string;
}

// The in-place field of a folder or tab rename. Its keys stay out of the interface's shortcuts and its
// clicks out of the row beneath it.
export function RenameField({ value, onChange, onSubmit, onCancel, label }: RenameFieldProps) {
  const field = useRef<HTMLInputElement>(null);
  // Escape ends editing; the blur that follows must not submit what was typed.
  const cancelled = useRef(false);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  // A click into a page takes the focus to that page's own web view: the field loses it as well,
  // though the engine reports that only as the window's blur.
  useEffect(() => {
    const on_window_blur = () => {
      if (!cancelled.current) onSubmit();
    };
    window.addEventListener("blur", on_window_blur);
    return () => window.removeEventListener("blur", on_window_blur);
  }, [onSubmit]);
  return (
    <input
      ref={field}
      aria-label={label}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          e.preventDefault();
          onSubmit();
        } else if (e.key === "Escape") {
          e.preventDefault();
          cancelled.current = true;
          onCancel();
        }
      }}
      onBlur={() => {
        if (!cancelled.current) onSubmit();
      }}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      className="min-w-0 flex-1 border-0 border-b border-solid border-[var(--accent)] bg-transparent p-0 text-[12px] text-[var(--text)] outline-none"
    />
  );
}
