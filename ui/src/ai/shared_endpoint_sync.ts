import { useEffect } from "react";
import { useStore } from "zustand";
import { invoke } from "../bridge/ipc";
import { ai_store, shared_endpoint } from "./ai_store";

// The shell's fetch goes only to the hosts it was built with and to the one shared endpoint it is
// told of here, whenever the setting changes (null when none is in use). An endpoint it refuses
// (plain http to another machine, or an address half typed) stays refused; the panel's request
// then fails with the shell's own text, which says why.
export function useSharedEndpointSync() {
  const endpoint = useStore(ai_store, shared_endpoint);
  useEffect(() => {
    invoke("http.set_shared_endpoint", { url: endpoint }).catch(() => {});
  }, [endpoint]);
}
