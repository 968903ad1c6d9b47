import { persisted_store } from "../shared/persisted_store";

export interface OnboardingState {
  done: boolean;
  setDone(done: boolean): void;
}

export const ONBOARDING_KEY = "kiv-onboarding";

export function create_onboarding_store() {
  return persisted_store<OnboardingState>(
    (set) => ({
      done: false,
      setDone: (done) => set({ done }),
    }),
    { key: ONBOARDING_KEY, fields: ["done"] },
  );
}

export const onboarding_store = create_onboarding_store();
