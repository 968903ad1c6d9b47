import type { LucideIcon } from "lucide-react";
import { useCallback, useEffect, useRef } from "react";

export interface WindowButtonProps {
  icon: LucideIcon;
  iconSize: number;
  label: string;
  action: () => void;
  danger?: boolean;
}

export function WindowButton({ icon: Icon, iconSize, label, action, danger = false }: WindowButtonProps) {
  const latest = useRef(action);
  useEffect(() => {
    latest.current = action;
  }, [action]);

  // The title bar drags and maximises the window on presses; they must stop at the button itself.
  // React's own handlers would stop them only at the root, after every ancestor had seen them. The
  // listeners go on when the button is committed, not in a later effect, so a press that comes
  // right after the first paint of a busy interface is not lost.
  const attach = useCallback((button: HTMLButtonElement | null) => {
    if (!button) return;
    const stop = (e: Event) => e.stopPropagation();
    const click = (e: Event) => {
      e.stopPropagation();
      latest.current();
    };
    button.addEventListener("mousedown", stop);
    button.addEventListener("dblclick", stop);
    button.addEventListener("click", click);
    return () => {
      button.removeEventListener("mousedown", stop);
      button.removeEventListener("dblclick", stop);
      button.removeEventListener("click", click);
    };
  }, []);

  return (
    <button
      ref={attach}
      type="button"
      aria-label={label}
      data-danger={danger || undefined}
      className={
        "window-button flex h-full w-[39px] cursor-pointer items-center justify-center border-0 bg-transparent p-0 " +
        "text-[rgba(255,255,255,0.9)] transition-colors " +
        (danger ? "hover:bg-[rgba(220,38,38,0.9)] hover:text-[#ffffff]" : "hover:bg-[rgba(255,255,255,0.15)]")
      }
    >
      <Icon size={iconSize} strokeWidth={1.8} />
    </button>
  );
}
