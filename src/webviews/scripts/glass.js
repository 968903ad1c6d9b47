
(function () {
  try {
    var SKIPPED_KINDS = {
      img: true,
      video: true,
      canvas: true,
      svg: true,
      picture: true,
      input: true,
      textarea: true,
      select: true,
      button: true,
      iframe: true,
      object: true,
      embed: true
    };
    var FLOATING_CONTROLS =
      'input,textarea,select,[role=search],[role=listbox],[role=combobox],' +
      '[role=menu],[role=dialog],[role=tooltip],[role=option],[aria-modal=true],' +
      '[aria-autocomplete],[contenteditable=true]';
    var PANELS = '[role=listbox],[role=menu],[role=dialog],[role=tooltip],[aria-modal=true]';
    var PANEL_BLUR = 'blur(80px) saturate(100%)';
    var SMALL_SURFACE_BACKING = 'rgba(20,18,16,0.34)';
    var OPACITY_THRESHOLD = 0.9;
    var PROBE_ROWS = [8, 36, 70];

    // Important priority, so that neither the page's sheets nor its own inline styles win.
    var put = function (element, name, value) {
      element.style.setProperty(name, value, 'important');
    };

    var alpha_of = function (color) {
      var group = /rgba?\(([^)]*)\)/.exec(color);
      if (!group) return null;
      var fields = group[1].split(',');
      return fields.length >= 4 ? parseFloat(fields[3]) : 1;
    };

    var is_big = function (element) {
      try {
        var rect = element.getBoundingClientRect();
        var width = window.innerWidth;
        var height = window.innerHeight;
        return (rect.width >= 0.7 * width && rect.height >= 0.5 * height) || rect.width >= 0.55 * width;
      } catch (e) {
        return false;
      }
    };

    // Every colour written here has an alpha below the threshold, so a second repaint of the
    // same element stops early and the observer below never feeds itself.
    var repaint = function (element) {
      try {
        if (!element || !element.style) return;
        if (element.closest && element.closest(FLOATING_CONTROLS)) {
          put(element, 'background-color', 'transparent');
          put(element, 'background-image', 'none');
          var parent = element.parentElement;
          if (element.matches(PANELS) && !(parent && parent.closest(PANELS))) {
            put(element, 'backdrop-filter', PANEL_BLUR);
            put(element, '-webkit-backdrop-filter', PANEL_BLUR);
          }
          return;
        }
        if (SKIPPED_KINDS[element.localName] === true) return;
        var color;
        try {
          color = window.getComputedStyle(element).backgroundColor;
        } catch (e) {
          return;
        }
        if (!color) return;
        var alpha = alpha_of(color);
        if (alpha === null || alpha < OPACITY_THRESHOLD) return;
        put(element, 'background-color', is_big(element) ? 'transparent' : SMALL_SURFACE_BACKING);
        put(element, 'background-image', 'none');
      } catch (e) {}
    };

    var repaint_subtree = function (element) {
      repaint(element);
      var descendants = element.querySelectorAll('*');
      for (var i = 0; i < descendants.length; i++) repaint(descendants[i]);
    };

    var repaint_page = function () {
      put(document.documentElement, 'background', 'transparent');
      var all = document.querySelectorAll('*');
      for (var i = 0; i < all.length; i++) repaint(all[i]);
    };

    var observe = function () {
      if (!document.body) return;
      new MutationObserver(function (records) {
        for (var i = 0; i < records.length; i++) {
          var record = records[i];
          if (record.type === 'attributes') {
            repaint(record.target);
            continue;
          }
          for (var j = 0; j < record.addedNodes.length; j++) {
            var node = record.addedNodes[j];
            if (node.nodeType === 1) repaint_subtree(node);
          }
        }
      }).observe(document.body, {
        childList: true,
        subtree: true,
        attributes: true,
        attributeFilter: ['class', 'style']
      });
    };

    // A header that sticks to the top and turns opaque through a class on an ancestor changes
    // no attribute of its own, so the observer misses it; probing under the top rows finds it.
    var listen_for_scroll = function () {
      var pending = false;
      window.addEventListener(
        'scroll',
        function () {
          if (pending) return;
          pending = true;
          window.requestAnimationFrame(function () {
            pending = false;
            try {
              var x = window.innerWidth / 2;
              for (var i = 0; i < PROBE_ROWS.length; i++) {
                var stack = document.elementsFromPoint(x, PROBE_ROWS[i]);
                for (var j = 0; j < stack.length; j++) repaint(stack[j]);
              }
            } catch (e) {}
          });
        },
        true
      );
    };

    var start = function () {
      try {
        repaint_page();
        try {
          observe();
        } catch (e) {}
        listen_for_scroll();
      } catch (e) {}
    };

    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', start);
    } else {
      start();
    }
  } catch (e) {}
})();
