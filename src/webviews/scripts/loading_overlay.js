
(function () {
  try {
    // Frames load inside a page that already shows; only the top document needs a cover.
    if (window.top !== window.self) return;

    // How the cover and its ring look is a style sheet of the tab, keyed by the cover's id:
    // style attributes and elements would be subject to the page's content security policy.
    var cover = document.createElement('div');
    cover.id = 'kiv-loading';
    cover.appendChild(document.createElement('div'));

    var removed = false;
    var gone = false;
    var mount = function () {
      // Once the cover is gone, a late ready-state change must not bring it back.
      if (gone) return;
      var root = document.documentElement;
      if (!root) return;
      (document.body || root).appendChild(cover);
    };
    var remove = function () {
      try {
        if (removed) return;
        removed = true;
        cover.style.opacity = '0';
        setTimeout(function () {
          try {
            gone = true;
            if (cover.parentNode) cover.parentNode.removeChild(cover);
          } catch (e) {}
        }, 300);
      } catch (e) {}
    };

    if (document.documentElement) {
      mount();
    } else {
      document.addEventListener('readystatechange', function () {
        try {
          mount();
        } catch (e) {}
      });
    }

    window.addEventListener('DOMContentLoaded', function () {
      setTimeout(remove, 120);
    });
    window.addEventListener('load', remove);
    // Pages whose events never come (a stalled response) still lose the cover.
    setTimeout(remove, 8000);
  } catch (e) {}
})();
