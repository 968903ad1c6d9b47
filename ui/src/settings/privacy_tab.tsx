import { TriangleAlert } from "lucide-react";
import { useStore } from "zustand";
import { privacy_store } from "../privacy/privacy_store";
import { tunnel_fault_text } from "../privacy/tunnel_fault";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { SettingsCard, SettingsSwitchRow } from "./settings_controls";
import { SettingsSection } from "./settings_section";

function Badge({ testId, text, background }: { testId: string; text: string; background: string }) {
  return (
    <span
      data-testid={testId}
      className="rounded-full uppercase"
      style={{ marginLeft: "0.5rem", padding: "0.125rem 0.5rem", fontSize: 9, fontWeight: 600, color: "#15120e", background }}
    >
      {text}
    </span>
  );
}

// Starting and stopping the tunnel follow from the store; the switch only says what the user wants.
export function PrivacyTab({ accent }: { accent: string }) {
  const t = useUiText();
  const locale = useStore(locale_store, (s) => s.locale);
  const adblock = useStore(privacy_store, (s) => s.adblock);
  const vpn = useStore(privacy_store, (s) => s.vpn);
  const vpnBusy = useStore(privacy_store, (s) => s.vpnBusy);
  const locked = useStore(privacy_store, (s) => s.keyringLocked);
  const fault = useStore(privacy_store, (s) => s.vpnFault);
  return (
    <SettingsSection title={t("privacy")} delay={0.1}>
      <SettingsCard padding="1rem 1.25rem">
        <SettingsSwitchRow
          title={t("adblock")}
          description={t("adblock_desc")}
          on={adblock}
          accent={accent}
          onClick={() => privacy_store.getState().setAdblock(!adblock)}
        />
      </SettingsCard>
      <div style={{ marginTop: "0.75rem" }}>
        <SettingsCard>
          <SettingsSwitchRow
            title={t("tunnel_title")}
            description={t("tunnel_desc")}
            on={vpn}
            accent={accent}
            onClick={() => privacy_store.getState().setVpn(!vpn)}
            badge={
              vpnBusy ? (
                <Badge testId="vpn-busy-badge" text={t("tunnel_busy")} background="var(--accent)" />
              ) : (
                locked && (
                  <Badge
                    testId="vpn-keyring-badge"
                    text={t("keyring_locked")}
                    background="var(--text-dim)"
                  />
                )
              )
            }
          />
          {fault && !vpn && (
            <p
              role="alert"
              data-testid="vpn-fault"
              className="flex items-start"
              style={{ gap: "0.5rem", fontSize: 11.5, lineHeight: 1.5, color: "var(--text)", marginTop: "0.625rem", overflowWrap: "anywhere" }}
            >
              <TriangleAlert size={13} color="#e0a458" className="shrink-0" style={{ marginTop: "0.125rem" }} />
              <span>{tunnel_fault_text(fault, locale === "ru")}</span>
            </p>
          )}
        </SettingsCard>
      </div>
    </SettingsSection>
  );
}
