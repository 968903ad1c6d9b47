
(function () {
  try {
    // The translation element sets its banner frame's display inline, which no style sheet
    // beats, and brings the banner back after every translation; so poll and write inline.
    // A hidden page shows no banner: the poll stops then, so that its timer doesn't keep waking
    // the page's web process, and looks again as soon as the page is back in view.
    var poll = null;
    function hide() {
      try {
        if (!document.querySelector('.goog-te-combo, .goog-te-gadget, .goog-te-menu-value, #goog-gt-tt')) {
          return;
        }
        var frames = document.getElementsByTagName('iframe');
        for (var i = 0; i < frames.length; i++) {
          try {
            var rect = frames[i].getBoundingClientRect();
            if (rect.top <= 2 && rect.height > 0 && rect.height < 80 && rect.width >= window.innerWidth * 0.5) {
              frames[i].style.setProperty('display', 'none', 'important');
            }
          } catch (e) {}
        }
        var banner = document.querySelector('.goog-te-banner-frame');
        if (banner) banner.style.setProperty('display', 'none', 'important');
        // The element shifts the whole page down to make room for its banner.
        if (document.body) document.body.style.setProperty('top', '0px', 'important');
      } catch (e) {}
    }
    function follow() {
      if (document.visibilityState === 'hidden') {
        if (poll !== null) clearInterval(poll);
        poll = null;
      } else if (poll === null) {
        hide();
        poll = setInterval(hide, 300);
      }
    }
    document.addEventListener('visibilitychange', follow);
    follow();
  } catch (e) {}
})();
