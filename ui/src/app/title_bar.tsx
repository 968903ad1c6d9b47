import { Minus, Square, X } from "lucide-react";
import { invoke } from "../bridge/ipc";
import { AppLogo } from "../shared/app_logo";
import { WindowButton } from "./window_button";
import { useBreathing } from "./breathing";

function window_command(cmd: string, tag: string) {
  return () => {
    invoke(cmd).catch((e: unknown) => console.error(tag, e));
  };
}

const minimize = window_command("win_minimize", "[Kiv] min");
const toggle_maximize = window_command("win_toggle_maximize", "[Kiv] max");
const close = window_command("win_close", "[Kiv] close");

export function TitleBar() {
  const breathing = useBreathing();
  return (
    <div
      className="chrome sec-titlebar relative z-[1000] flex shrink-0"
      style={{ height: "var(--titlebar-height, 36px)" }}
    >
      {/* The shell drags the window from presses on this element and maximises on a double click;
          its children let the pointer through so the press lands on the region itself. */}
      <div data-kiv-drag-region="" className="flex min-w-0 flex-1 items-center gap-[6.5px] px-[9.75px]">
        <span className={`pointer-events-none flex${breathing ? " kiv-breathing" : ""}`}>
          <AppLogo size={16} animated />
        </span>
        <span
          className="pointer-events-none text-[11px] tracking-[0.18em] uppercase opacity-60"
          style={{ color: "var(--text)" }}
        >
          Kiv
        </span>
      </div>
      <div data-kiv-window-buttons="" className="relative z-[1001] flex h-full">
        <WindowButton icon={Minus} iconSize={13} label="Minimize" action={minimize} />
        <WindowButton icon={Square} iconSize={10} label="Maximize" action={toggle_maximize} />
        <WindowButton icon={X} iconSize={13} label="Close" action={close} danger />
      </div>
    </div>
  );
}
