import { invoke } from "../bridge/ipc";

// What the shell's updater answers for a newer release; `rid` names the update on the native side.
export interface UpdateRecord {
  version: string;
  notes?: string;
  pub_date?: string;
  rid?: number;
}

export class Update {
  readonly record: UpdateRecord;
  constructor(record: UpdateRecord) {
    this.record = record;
  }
  private args() {
    const { version, rid } = this.record;
    return rid === undefined ? { version } : { version, rid };
  }
  download() {
    return invoke("updater.download", this.args());
  }
  install() {
    return invoke("updater.install", this.args());
  }
  downloadAndInstall() {
    return invoke("updater.download_and_install", this.args());
  }
}

export async function check(): Promise<Update | null> {
  const record = await invoke<UpdateRecord | null>("updater.check");
  return record ? new Update(record) : null;
}

// Checks once, installs a newer release and restarts into it; never throws.
export async function autoUpdate(): Promise<void> {
  try {
    const update = await check();
    if (!update) return;
    await update.downloadAndInstall();
    await invoke("process.restart");
  } catch (e) {
    console.warn("[Kiv] update check failed", e);
  }
}
