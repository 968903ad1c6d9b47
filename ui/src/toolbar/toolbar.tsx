import { AnimatePresence, motion } from "framer-motion";
import { ArrowLeft, ArrowRight, Bookmark, BookmarkCheck, PanelLeft, RotateCw, Sparkles } from "lucide-react";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { native_bridge } from "../bridge/native_bridge";
import { reload_page } from "../content/page_crash";
import { bookmark_store } from "../search/bookmark_store";
import { ui_store } from "../shared/ui_store";
import { useUiText } from "../texts/ui_text";
import { IconButton } from "../shared/icon_button";
import { LoadingStrip } from "./loading_strip";
import { Omnibox } from "./omnibox";
import { PopupButtons } from "./popup_buttons";
import { PermissionPrompt } from "../permissions/permission_prompt";
import { popup_control } from "../popups/popup_control";
import { is_web_url } from "../shared/ids";
import { TranslateButton } from "../translate/translate_button";
import { FindBar } from "./find_bar";
import { useToolbarView } from "./toolbar_view";

const icon = { strokeWidth: 1.6 } as const;

// Navigation results are not awaited: a page that can't go back simply stays.
const ignore = (p: Promise<unknown>) => void p.catch(() => {});

const close_find = () => ui_store.getState().setFindOpen(false);

export interface ToolbarProps {
  onToggleAI?: () => void;
}

export function Toolbar({ onToggleAI }: ToolbarProps = {}) {
  const t = useUiText();
  const view = useToolbarView();
  const sidebarHidden = useStore(ui_store, (s) => s.sidebarHidden);
  const findOpen = useStore(ui_store, (s) => s.findOpen);
  const translateOpen = useStore(popup_control, (s) => s.shown === "translate");
  const { webTab, loading } = view;
  const activeId = view.active?.id;
  const onWebPage = webTab !== undefined;

  // Every opening is a bar of its own, with an empty query, even while the last one is still leaving.
  const [findRun, setFindRun] = useState(0);
  const [wasFindOpen, setWasFindOpen] = useState(findOpen);
  if (findOpen !== wasFindOpen) {
    setWasFindOpen(findOpen);
    if (findOpen) setFindRun(findRun + 1);
  }

  // Panels opened for one page don't follow the user to another, nor survive a restart.
  useEffect(() => {
    close_find();
  }, [activeId]);

  // Find and translation act on a web page; a tab that leaves one takes them away.
  useEffect(() => {
    if (onWebPage) return;
    close_find();
    popup_control.getState().close("translate");
  }, [onWebPage]);

  // The language list is drawn by the interface, under the page web views: park the page meanwhile.
  useEffect(() => {
    ui_store.getState().setSuppressor("chrome-popup", translateOpen);
  }, [translateOpen]);
  useEffect(() => () => ui_store.getState().setSuppressor("chrome-popup", false), []);

  return (
    <div className="chrome sec-address relative z-[500] flex h-[3rem] shrink-0 items-center gap-[0.25rem] border-0 border-b border-solid px-[0.75rem]">
      {sidebarHidden && (
        <IconButton tooltip={t("toggle_sidebar")} onClick={() => ui_store.getState().toggleSidebar()}>
          <PanelLeft size={15} {...icon} />
        </IconButton>
      )}
      <IconButton label="Back" pressShift={-3} onClick={() => webTab && ignore(native_bridge.back(webTab.id))}>
        <ArrowLeft size={15} {...icon} />
      </IconButton>
      <IconButton label="Forward" pressShift={3} onClick={() => webTab && ignore(native_bridge.forward(webTab.id))}>
        <ArrowRight size={15} {...icon} />
      </IconButton>
      <IconButton
        label={loading ? "Stop" : "Reload"}
        onClick={() => webTab && ignore(loading ? native_bridge.stop(webTab.id) : reload_page(webTab.id))}
      >
        <motion.span
          className="flex"
          animate={{ rotate: loading ? 360 : 0 }}
          transition={loading ? { duration: 0.8, ease: "linear", repeat: Infinity } : { duration: 0.2 }}
        >
          <RotateCw size={13} {...icon} />
        </motion.span>
      </IconButton>
      <Omnibox view={view} />
      <AnimatePresence>
        {findOpen && webTab && <FindBar key={findRun} label={webTab.id} onClose={close_find} />}
      </AnimatePresence>
      {/* The page's own buttons, then the always-present ones, left to right. */}
      {view.pageUrl !== "" && (
        <IconButton
          tooltip={view.bookmarked ? t("bookmarked") : t("bookmark_this")}
          onClick={() => bookmark_store.getState().toggle(view.pageUrl, view.active?.title ?? "")}
        >
          {view.bookmarked ? (
            <BookmarkCheck size={14} {...icon} color="var(--accent)" />
          ) : (
            <Bookmark size={14} {...icon} />
          )}
        </IconButton>
      )}
      {webTab && is_web_url(webTab.url) && <TranslateButton label={webTab.id} />}
      <PopupButtons />
      <PermissionPrompt />
      <IconButton tooltip={`${t("kiv_ai")} (Ctrl+J)`} onClick={() => onToggleAI?.()}>
        <Sparkles size={13} {...icon} color="var(--accent)" />
      </IconButton>
      <LoadingStrip loading={loading} />
    </div>
  );
}
