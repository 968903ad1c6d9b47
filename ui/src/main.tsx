import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { AppRoot } from "./app/app_root";
import { take_startup_url } from "./app/startup_effects";
import { apply_stored_theme } from "./theme/theme_engine";

apply_stored_theme();
const root = document.getElementById("root");
if (root) {
  void take_startup_url().then(() =>
    createRoot(root).render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    ),
  );
}
