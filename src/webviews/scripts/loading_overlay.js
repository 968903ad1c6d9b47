
(function () {
  try {
    // Frames load inside a page that already shows; only the top document needs a cover.
    if (window.top !== window.self) return;

    var cover = document.createElement('div');
    cover.id = 'kiv-loading';
    cover.setAttribute(
      'style',
      'position:fixed;inset:0;z-index:2147483647;display:flex;align-items:center;justify-content:center;' +
        'background:#141210;transition:opacity .25s;pointer-events:none'
    );
    var spinner = document.createElement('div');
    spinner.setAttribute(
      'style',
      'width:38px;height:38px;border-radius:50%;border:3px solid rgba(255,255,255,.14);' +
        'border-top-color:#c9a227;animation:kivspin .7s linear infinite'
    );
    cover.appendChild(spinner);
    var keyframes = document.createElement('style');
    keyframes.textContent = '@keyframes kivspin{to{transform:rotate(360deg)}}';

    var removed = false;
    var gone = false;
    var mount = function () {
      // Once the cover is gone, a late ready-state change must not bring it back.
      if (gone) return;
      var root = document.documentElement;
      if (!root) return;
      var parent = document.body || root;
      parent.appendChild(keyframes);
      parent.appendChild(cover);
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
