import { ChevronDown, Key } from "lucide-react";
import { useEffect, type CSSProperties } from "react";
import { useStore } from "zustand";
import { ai_providers, provider_by_id } from "../ai/ai_providers";
import { ai_store } from "../ai/ai_store";
import { provider_key_note } from "../ai/ai_texts";
import { locale_store } from "../texts/locale_store";
import { useUiText } from "../texts/ui_text";
import { SettingsCard, SettingsChip, SettingsSwitchRow } from "./settings_controls";
import { SettingsSection } from "./settings_section";

const FIELD: CSSProperties = {
  height: "2.25rem",
  padding: "0 0.75rem",
  fontSize: 12.5,
  background: "var(--surface)",
  border: "1px solid var(--border)",
  color: "var(--text)",
};

function BlockLabel({ text }: { text: string }) {
  return (
    <div className="uppercase" style={{ fontSize: 11, letterSpacing: "0.16em", color: "var(--text-dim)", marginBottom: "0.5rem" }}>
      {text}
    </div>
  );
}

// A model kept from an edited record stays listed, so the list never claims a model that isn't in use.
export function model_options(provider: string, model: string): readonly string[] {
  const models = provider_by_id(provider)?.models ?? [];
  return model === "" || models.includes(model) ? models : [...models, model];
}

export function AiTab({ accent }: { accent: string }) {
  const t = useUiText();
  const ai = useStore(ai_store);
  const ru = useStore(locale_store, (s) => s.locale === "ru");
  useEffect(() => {
    void ai_store.load_keys();
  }, []);
  return (
    <SettingsSection title={t("kiv_ai")} delay={0.13}>
      <SettingsCard>
        <div className="flex flex-col" style={{ gap: "1rem" }}>
          <SettingsSwitchRow
            title={t("ai_use_shared")}
            description={t("ai_use_shared_desc")}
            on={ai.useShared}
            accent={accent}
            onClick={() => ai_store.getState().setUseShared(!ai.useShared)}
          />
          {ai.useShared && (
            <input
              type="url"
              data-testid="ai-endpoint"
              className="w-full rounded-md outline-none"
              style={FIELD}
              placeholder={t("ai_endpoint_ph")}
              value={ai.sharedEndpoint}
              spellCheck={false}
              onChange={(e) => ai_store.getState().setSharedEndpoint(e.currentTarget.value)}
            />
          )}
          {/* The shared assistant ignores the provider, so its chips stay visible but out of reach. */}
          <div
            data-testid="ai-provider-block"
            aria-disabled={ai.useShared}
            style={ai.useShared ? { opacity: 0.4, pointerEvents: "none" } : undefined}
          >
            <BlockLabel text={t("ai_provider")} />
            <div className="flex flex-wrap" style={{ gap: "0.5rem" }}>
              {ai_providers.map((p) => (
                <SettingsChip
                  key={p.id}
                  selected={p.id === ai.provider}
                  accent={accent}
                  onClick={() => {
                    if (!ai_store.getState().useShared) ai_store.getState().setProvider(p.id);
                  }}
                >
                  {ru ? p.nameRu : p.name}
                </SettingsChip>
              ))}
            </div>
          </div>
          <div>
            <BlockLabel text={t("ai_model")} />
            {/* Drawn by the page, not the engine, so the list matches the fields around it. */}
            <div className="relative">
              <select
                data-testid="ai-model"
                aria-label={t("ai_model")}
                className="w-full cursor-pointer appearance-none rounded-md outline-none"
                style={{ ...FIELD, paddingRight: "2rem" }}
                value={ai.model}
                onChange={(e) => ai_store.getState().setModel(e.currentTarget.value)}
              >
                {model_options(ai.provider, ai.model).map((m) => (
                  <option key={m} value={m} style={{ background: "var(--shell-bg)" }}>
                    {m}
                  </option>
                ))}
              </select>
              <ChevronDown size={13} color="var(--text-dim)" className="pointer-events-none absolute top-1/2 -translate-y-1/2" style={{ right: "0.75rem" }} />
            </div>
          </div>
          <div>
            <BlockLabel text={t("ai_api_key")} />
            <div className="flex items-center" style={{ gap: "0.5rem" }}>
              <Key size={13} color="var(--text-dim)" className="shrink-0" />
              <input
                type="password"
                data-testid="ai-key"
                aria-label={t("ai_api_key")}
                autoComplete="off"
                spellCheck={false}
                className="min-w-0 flex-1 rounded-md font-mono outline-none"
                style={FIELD}
                placeholder={t("ai_key_placeholder")}
                value={Object.hasOwn(ai.apiKeys, ai.provider) ? ai.apiKeys[ai.provider] : ""}
                onChange={(e) => ai_store.getState().setApiKey(ai.provider, e.currentTarget.value)}
              />
            </div>
            <p style={{ fontSize: 11.5, color: "var(--text-dim)", marginTop: "0.5rem" }}>{provider_key_note(ai.provider, ru) ?? t("ai_provider_note")}</p>
          </div>
        </div>
      </SettingsCard>
    </SettingsSection>
  );
}
