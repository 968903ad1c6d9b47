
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
    var DARK_TEXT_BELOW = 0.4;
    // Under 1.75:1 against white: text that can hardly be told from a light ground.
    var LIGHT_TEXT_ABOVE = 0.55;
    var LIGHT_CANVAS = '#fff';
    var DARK_CANVAS = '#14130f';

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

    // The relative luminance of an rgb() or rgba() colour, from 0 (black) to 1 (white).
    var luminance_of = function (color) {
      var group = /rgba?\(([^)]*)\)/.exec(color);
      if (!group) return null;
      var fields = group[1].split(',');
      if (fields.length < 3) return null;
      var weights = [0.2126, 0.7152, 0.0722];
      var sum = 0;
      for (var i = 0; i < 3; i++) {
        var c = parseFloat(fields[i]) / 255;
        if (isNaN(c)) return null;
        sum += weights[i] * (c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4));
      }
      return sum;
    };

    var text_luminance = function () {
      try {
        var element = document.body || document.documentElement;
        return luminance_of(window.getComputedStyle(element).color);
      } catch (e) {
        return null;
      }
    };

    // The glass backdrop is dark, but for the light scheme the tab is given: there it is light.
    var backdrop_is_light = function () {
      try {
        return window.matchMedia('(prefers-color-scheme: light)').matches;
      } catch (e) {
        return false;
      }
    };

    var paints_nothing = function (element) {
      if (!element) return true;
      var style = window.getComputedStyle(element);
      return alpha_of(style.backgroundColor) === 0 && style.backgroundImage === 'none';
    };

    // A page that paints no background of its own stands on the browser's canvas; the glass
    // tab's view is see-through, so a canvas is given back (without priority, so the page's own
    // inline value still wins should it set one later): white under dark text, as the page would
    // stand anywhere else, and dark under light text, which was written for a dark page.
    var keep_own_background = function (canvas) {
      try {
        if (paints_nothing(document.documentElement) && paints_nothing(document.body))
          document.documentElement.style.setProperty('background-color', canvas);
      } catch (e) {}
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

    // What a repaint would write to an element (null: nothing), read without writing anything,
    // so that a whole batch costs one style pass and one layout. Every colour written has an
    // alpha below the threshold, so a second look at the same element finds nothing to do.
    var FLOATING = 1, PANEL = 2, SMALL = 3, BIG = 4;
    var inside_floating = function (element, floating) {
      if (floating) return floating.has(element);
      return !!(element.closest && element.closest(FLOATING_CONTROLS));
    };
    var decide = function (element, floating) {
      try {
        if (!element || !element.style) return null;
        if (inside_floating(element, floating)) {
          var parent = element.parentElement;
          return element.matches(PANELS) && !(parent && parent.closest(PANELS)) ? PANEL : FLOATING;
        }
        if (SKIPPED_KINDS[element.localName] === true) return null;
        var alpha = alpha_of(window.getComputedStyle(element).backgroundColor);
        if (alpha === null || alpha < OPACITY_THRESHOLD) return null;
        return is_big(element) ? BIG : SMALL;
      } catch (e) {
        return null;
      }
    };
    var apply = function (element, kind) {
      try {
        if (kind === FLOATING || kind === PANEL) {
          put(element, 'background-color', 'transparent');
          put(element, 'background-image', 'none');
          if (kind === PANEL) {
            put(element, 'backdrop-filter', PANEL_BLUR);
            put(element, '-webkit-backdrop-filter', PANEL_BLUR);
          }
          return;
        }
        put(element, 'background-color', kind === BIG ? 'transparent' : SMALL_SURFACE_BACKING);
        put(element, 'background-image', 'none');
      } catch (e) {}
    };

    // The floating controls and everything inside them, found once for a whole page rather than
    // by asking every element for its ancestors.
    var floating_set = function (root) {
      var found = new Set();
      var controls = root.querySelectorAll(FLOATING_CONTROLS);
      for (var i = 0; i < controls.length; i++) {
        if (found.has(controls[i])) continue;
        found.add(controls[i]);
        var inner = controls[i].getElementsByTagName('*');
        for (var j = 0; j < inner.length; j++) found.add(inner[j]);
      }
      return found;
    };

    // Reads for every element first, then writes: a read after a write would make the engine
    // work the page's style and layout out again, once per element.
    var repaint_all = function (elements, floating) {
      var kinds = [];
      for (var i = 0; i < elements.length; i++) kinds.push(decide(elements[i], floating));
      for (var k = 0; k < elements.length; k++) if (kinds[k] !== null) apply(elements[k], kinds[k]);
    };

    var repaint_page = function () {
      put(document.documentElement, 'background', 'transparent');
      repaint_all(document.getElementsByTagName('*'), floating_set(document));
    };

    // The changes of one delivery are looked at together, reads before writes; the records of
    // this script's own writes are dropped.
    var observe = function () {
      if (!document.body) return;
      var observer = new MutationObserver(function (records) {
        try {
          var changed = new Set();
          for (var i = 0; i < records.length; i++) {
            var record = records[i];
            if (record.type === 'attributes') {
              changed.add(record.target);
              continue;
            }
            for (var j = 0; j < record.addedNodes.length; j++) {
              var node = record.addedNodes[j];
              if (node.nodeType !== 1) continue;
              changed.add(node);
              var inner = node.getElementsByTagName('*');
              for (var k = 0; k < inner.length; k++) changed.add(inner[k]);
            }
          }
          var elements = [];
          changed.forEach(function (element) {
            if (element.isConnected) elements.push(element);
          });
          // Many at once (a page that renders itself): the floating controls are found once.
          repaint_all(elements, elements.length > 50 ? floating_set(document) : null);
          observer.takeRecords();
        } catch (e) {}
      });
      observer.observe(document.body, {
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
              var under = [];
              for (var i = 0; i < PROBE_ROWS.length; i++) under = under.concat(document.elementsFromPoint(x, PROBE_ROWS[i]));
              repaint_all(under, null);
            } catch (e) {}
          });
        },
        true
      );
    };

    var start = function () {
      try {
        // Dark text was set for a light page, and on the dark backdrop it could not be read;
        // light text on the light backdrop can't be either. Such a page keeps what its author
        // drew.
        var luminance = text_luminance();
        var unreadable =
          luminance !== null &&
          (luminance < DARK_TEXT_BELOW || (luminance > LIGHT_TEXT_ABOVE && backdrop_is_light()));
        if (unreadable) {
          keep_own_background(luminance < DARK_TEXT_BELOW ? LIGHT_CANVAS : DARK_CANVAS);
          return;
        }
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
