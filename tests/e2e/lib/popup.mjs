// Pop-up pages as the interface composed them (found in the command log), measured in the real
// engine.
import { waitFor } from "./kiv.mjs";

export const UI_POPUP = "kiv-ui-popup";

// The tunnel pop-up's pages that the interface sent, in order, each with the size it was sent at.
export async function tunnelPopupPages(kiv, from = 0) {
  return (await kiv.calls(from))
    .filter((c) => c.cmd === "ui_popup_open" && c.args.html.includes("Kiv VPN"))
    .map((c) => ({ html: c.args.html, width: c.args.width, height: c.args.height }));
}

// Shows a page again at its own size and measures its card: the height its content takes and the
// height it has (the card cuts off whatever goes beyond). An open pop-up shows the page in the view
// it has, so the page measured is the one sent, at the size sent, never the one before it.
export async function cardHeights(kiv, { html, width, height }) {
  await kiv.invoke("ui_popup_open", { html, x: 200, y: 60, width, height });
  const href = `data:text/html;charset=utf-8;base64,${Buffer.from(html, "utf8").toString("base64")}`;
  return waitFor(
    () =>
      kiv.eval(
        `if (location.href !== ${JSON.stringify(href)} || Math.abs(innerWidth - ${width}) >= 1 ||
          Math.abs(innerHeight - ${height}) >= 1) return null;
        if (document.readyState !== "complete" || !document.fonts || document.fonts.status !== "loaded") return null;
        const card = document.querySelector(".card");
        return card && { content: card.scrollHeight, card: card.clientHeight, text: card.innerText };`,
        UI_POPUP,
      ),
    { what: "the pop-up page" },
  );
}

// Every page sent shows all its content inside its card.
export async function assertPagesFit(assert, kiv, pages) {
  assert.ok(pages.length > 0);
  for (const page of pages) {
    const h = await cardHeights(kiv, page);
    assert.ok(h.content <= h.card, `the content (${h.content} px) fits in the card (${h.card} px): ${JSON.stringify(h.text)}`);
  }
}
