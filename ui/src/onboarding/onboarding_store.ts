import { persisted_store } from "../shared/persisted_store";
import { is_boolean } from "../shared/shape";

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
    { key: ONBOARDING_KEY, shape: { done: is_boolean } },
  );
}

export const onboarding_store = create_onboarding_store();
