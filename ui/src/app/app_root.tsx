import { useCallback, useEffect, useRef, useState, type CSSProperties } from "react";
import { useStore } from "zustand";
import { tab_store } from "../tabs/tab_store";
import { ui_store } from "../shared/ui_store";
import { TitleBar } from "./title_bar";
import { TooltipLayer } from "./tooltip_layer";
import { MotionRoot } from "./motion_root";
import { useWindowAwake } from "../shared/window_awake";
import { useMotionOff } from "../theme/motion_switch";
import { StorageNotice } from "./storage_notice";
import { useOpenUrlEvents, useUpdateCheck } from "./startup_effects";
import { ContentArea } from "../content/content_area";
import { usePageLoadEvents } from "../content/page_load";
import { usePageCrashEvents } from "../content/page_crash";
import { usePageHangEvents } from "../content/page_hang";
import { useLinkDropEvents } from "../commands/link_drops";
import { usePermissionEvents } from "../permissions/permission_prompt";
import { useNewWindowEvents } from "../content/page_windows";
import { usePageColorScheme, useThemeEngine } from "../theme/theme_engine";
import { usePrivacySync } from "../privacy/privacy_sync";
import { useDownloadEvents } from "../downloads/download_events";
import { Toolbar } from "../toolbar/toolbar";
import { AiPanel } from "../ai/ai_panel";
import { useSharedEndpointSync } from "../ai/shared_endpoint_sync";
import { Sidebar } from "../sidebar/sidebar";
import { useVisitRecording } from "../search/visit_recording";
import { CommandPalette } from "../palette/command_palette";
import { ChromeMenu } from "../commands/chrome_menu";
import { OnboardingOverlay, useOnboardingShown } from "../onboarding/onboarding_overlay";
import { create_command_dispatcher, useCommandEvents, useShortcutKeys } from "../commands/command_dispatcher";

// A CSS string for any wallpaper text: quotes, backslashes and line breaks can't end the url().
export function css_url(value: string): string {
  return `url("${value.replace(/["\\\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;
}

// A video wallpaper plays while someone can watch it and the interface may move: it is painted
// on the CPU like everything else in the window.
function WallpaperVideo({ src }: { src: string }) {
  const video = useRef<HTMLVideoElement>(null);
  const awake = useWindowAwake();
  const still = useMotionOff();
  const play = awake && !still;
  useEffect(() => {
    const v = video.current;
    if (!v) return;
    if (play && v.paused) v.play().catch(() => {});
    else if (!play && !v.paused) v.pause();
  }, [play]);
  return <video ref={video} className="app-wallpaper-video" src={src} autoPlay loop muted playsInline />;
}

// The two interface flags of the root; the command dispatcher and the panels flip them.
function useAppFlags() {
  const [aiOpen, setAiOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const toggleAi = useCallback(() => setAiOpen((v) => !v), []);
  const closeAi = useCallback(() => setAiOpen(false), []);
  const closePalette = useCallback(() => setPaletteOpen(false), []);
  // One dispatcher for the root's whole life: its listeners are never registered twice.
  const [dispatch] = useState(() =>
    create_command_dispatcher({ toggleAi, togglePalette: () => setPaletteOpen((v) => !v) }),
  );
  return { aiOpen, setAiOpen, toggleAi, closeAi, paletteOpen, setPaletteOpen, closePalette, dispatch };
}

export function AppRoot() {
  // Emptied during the first render, before any overlay's effect sets its suppressor: effects of
  // children run before the root's own.
  useState(() => ui_store.setState({ suppressors: [], suppressed: false }));
  const onboarding = useOnboardingShown();

  const flags = useAppFlags();
  const wallpaper = useStore(tab_store, (s) => s.wallpaper);
  const sidebarHidden = useStore(ui_store, (s) => s.sidebarHidden);

  useEffect(() => {
    ui_store.getState().setSuppressor("palette", flags.paletteOpen);
  }, [flags.paletteOpen]);
  usePageLoadEvents();
  usePageCrashEvents();
  usePageHangEvents();
  useLinkDropEvents();
  usePermissionEvents();
  useNewWindowEvents();
  useThemeEngine();
  usePageColorScheme();
  useVisitRecording();
  useCommandEvents(flags.dispatch);
  usePrivacySync();
  useOpenUrlEvents();
  useUpdateCheck();
  useDownloadEvents();
  useSharedEndpointSync();
  useShortcutKeys(flags.dispatch);

  const video = wallpaper?.startsWith("data:video") ? wallpaper : null;
  const style: CSSProperties | undefined =
    wallpaper && !video ? { backgroundImage: css_url(wallpaper) } : undefined;

  return (
    <MotionRoot>
      <div className="app-shell" style={style}>
        {video && <WallpaperVideo src={video} />}
        <div className="shell-tint" />
        {/* Nothing under the welcome takes the focus or a click while it shows. */}
        <div className="shell-content" inert={onboarding}>
          <TitleBar />
          <div className="flex min-h-0 flex-1">
            <Sidebar hidden={sidebarHidden} onToggleAI={flags.toggleAi} />
            <div className="flex min-w-0 flex-1 flex-col">
              <Toolbar onToggleAI={flags.toggleAi} />
              <StorageNotice />
              <ContentArea />
            </div>
            <AiPanel open={flags.aiOpen} onClose={flags.closeAi} />
          </div>
        </div>
        <div className="contents" inert={onboarding}>
          <CommandPalette open={flags.paletteOpen} onClose={flags.closePalette} onToggleAI={flags.toggleAi} />
          <TooltipLayer />
          <ChromeMenu />
        </div>
        {onboarding && <OnboardingOverlay />}
      </div>
    </MotionRoot>
  );
}
