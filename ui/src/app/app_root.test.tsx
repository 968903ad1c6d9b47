import { render } from "@testing-library/react";
import { expect, test } from "vitest";
import { AppRoot } from "./app_root";

test("renders the shell layers", () => {
  const { container } = render(<AppRoot />);
  expect(container.querySelector(".app-shell > .shell-tint")).not.toBeNull();
});
