import { useEffect, useState } from "react";
import { invoke } from "../bridge/ipc";

export interface Engine {
  name: string;
  version: string;
}

export interface AboutInfo {
  version: string | null;
  engine: Engine | null;
}

function is_engine(value: unknown): value is Engine {
  const e = value as Partial<Engine> | null;
  return typeof e?.name === "string" && typeof e.version === "string";
}

// The running program's version and web engine, as the native side knows them: the version the
// build gave it (the one the updater compares) and the engine library loaded now. Each stays null
// until it is answered, and for good where there is no native side to ask.
export function useAboutInfo(): AboutInfo {
  const [info, setInfo] = useState<AboutInfo>({ version: null, engine: null });
  useEffect(() => {
    let live = true;
    invoke("app.version").then(
      (v) => live && typeof v === "string" && setInfo((i) => ({ ...i, version: v })),
      () => {},
    );
    invoke("app.engine").then(
      (e) => live && is_engine(e) && setInfo((i) => ({ ...i, engine: { name: e.name, version: e.version } })),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return info;
}
