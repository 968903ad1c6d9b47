(() => {
  if (window.__kivIpc) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiv;
  const post = (cmd, args) => channel.postMessage(JSON.stringify({ cmd, args: args || {} }));

  // The shell's answer: its envelope comes as the text of the reply's error (the shell builds
  // no JavaScript value for it); an error without an envelope is the engine's own.
  async function answerOf(cmd, args) {
    try {
      await post(cmd, args);
    } catch (e) {
      try {
        return JSON.parse(e && e.message);
      } catch {
        return { ok: false, error: String((e && e.message) || e) };
      }
    }
    return { ok: false, error: "the command bridge gave no answer" };
  }

  // Resolves with the command's value; rejects with its error string.
  async function invoke(cmd, args) {
    if (!channel) throw "the command bridge is not available";
    const answer = await answerOf(cmd, args);
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  const handlers = new Map();
  let nextHandler = 1;

  async function listen(event, handler) {
    const id = nextHandler++;
    handlers.set(id, handler);
    try {
      await invoke("event.listen", { event, handler: id });
    } catch (e) {
      handlers.delete(id);
      throw e;
    }
    return () => {
      handlers.delete(id);
      return invoke("event.unlisten", { event, handler: id }).catch(() => {});
    };
  }

  function emit(event, payload) {
    return invoke("event.emit", { event, payload: payload === undefined ? null : payload });
  }

  function __deliver(event, ids, payload) {
    for (const id of ids) {
      const handler = handlers.get(id);
      if (!handler) continue;
      try {
        handler(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  // The drag region: a primary press moves the window once the pointer travels a few
  // pixels (the shell watches the pointer, so a click never grabs the window); a double
  // click toggles maximize. Presses on controls inside the region stay theirs.
  const controls = "button, a, input, textarea, select, [contenteditable], [data-kiv-no-drag]";
  document.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const region = e.target.closest("[data-kiv-drag-region]");
    if (!region) return;
    const control = e.target.closest(controls);
    if (control && region.contains(control)) return;
    if (e.detail >= 2) {
      invoke("window.internal_toggle_maximize", {}).catch(() => {});
    } else {
      invoke("window.start_dragging", {}).catch(() => {});
    }
  }, true);

  Object.defineProperty(window, "__kivIpc", {
    value: Object.freeze({ invoke, listen, emit, __deliver }),
    writable: false,
    configurable: false,
  });
})();
