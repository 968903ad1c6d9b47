import { render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { TabFavicon, favicon_url } from "./tab_favicon";

const icon = (host: string) => `https://icons.duckduckgo.com/ip3/${host}.ico`;

describe("favicon rule", () => {
  test.each([
    ["https://example.com/a", icon("example.com")],
    ["http://sub.example.co.uk:8080/x?y", icon("sub.example.co.uk")],
    ["https://пример.рф/", icon("xn--e1afmkfd.xn--p1ai")],
    ["https://1.2.3.4.example/", icon("1.2.3.4.example")],
  ])("%j asks for %j", (url, address) => {
    expect(favicon_url(url)).toBe(address);
  });

  test.each([
    "http://127.0.0.1:8220/form.html",
    "http://192.168.1.10/",
    "http://3.14/",
    "http://0x7f.1/",
    "http://[::1]:8080/",
    "http://[fe80::1]/",
    "http://localhost:3000/",
    "http://LOCALHOST/",
    "http://localhost./",
    "http://app.localhost/",
    "http://myhost:8080/x",
    "http://intranet./",
    "kiv://settings",
    "data:text/plain,x",
    "not a url",
  ])("%j asks no one", (url) => {
    expect(favicon_url(url)).toBeNull();
  });

  test("a local address shows the globe and loads no image", () => {
    const { container } = render(<TabFavicon url="http://localhost:3000/" />);
    expect(screen.getByTestId("favicon-globe")).toBeTruthy();
    expect(container.querySelector("img")).toBeNull();
  });
});
