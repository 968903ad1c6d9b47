
(function () {
  try {
    // Rows are matched by the physical key, so the shortcuts hold on every keyboard layout.
    var unshifted = {
      KeyW: 'close-tab',
      KeyL: 'focus-omnibox',
      KeyK: 'palette',
      KeyJ: 'ai',
      KeyB: 'sidebar',
      Comma: 'settings'
    };
    var command_for = function (code, shift) {
      if (code === 'Tab') return shift ? 'prev-tab' : 'next-tab';
      if (code === 'KeyT') return shift ? 'reopen-tab' : 'new-tab';
      if (shift) return null;
      if (Object.prototype.hasOwnProperty.call(unshifted, code)) return unshifted[code];
      if (/^Digit[1-9]$/.test(code)) return 'tab-' + code.charAt(5);
      return null;
    };
    // Capture phase on the window: the browser's shortcuts win over the page's own handlers.
    window.addEventListener(
      'keydown',
      function (event) {
        try {
          if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
          var command = command_for(event.code, event.shiftKey);
          if (!command) return;
          event.preventDefault();
          event.stopPropagation();
          try {
            window.location.href = 'kiv-cmd://' + command;
          } catch (e) {}
        } catch (e) {}
      },
      true
    );
  } catch (e) {}
})();
