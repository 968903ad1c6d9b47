(() => {
  if (window.__kivOpener) return;
  Object.defineProperty(window, "__kivOpener", { value: true });

  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);

  // The link a click landed on, through shadow roots too.
  function linkOf(event) {
    const path = typeof event.composedPath === "function" ? event.composedPath() : [event.target];
    for (const node of path) {
      if (!(node instanceof Element)) continue;
      const name = node.localName;
      if ((name === "a" || name === "area") && node.hasAttribute("href")) return node;
    }
    return null;
  }

  function hrefOf(link) {
    // SVG links hold their address in an animated string; resolving the attribute serves both.
    try {
      return new URL(link.getAttribute("href"), link.baseURI || document.baseURI);
    } catch {
      return null;
    }
  }

  function targetOf(link) {
    return (link.getAttribute("target") || "").trim().toLowerCase();
  }

  // Bubble phase on the window: the page's own handlers have run and may have claimed it.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = linkOf(event);
    if (!link) return;
    const newWindow = targetOf(link) === "_blank" || event.ctrlKey || event.shiftKey;
    if (!newWindow) return;
    const url = hrefOf(link);
    if (!url || !schemes.has(url.protocol)) return;
    const ipc = window.__kivIpc;
    if (!ipc) return;
    event.preventDefault();
    ipc.invoke("opener.open_url", { url: url.href }).catch((e) => {
      console.error("[Kiv] could not open " + url.href, e);
    });
  });
})();
