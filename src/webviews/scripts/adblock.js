
(function () {
  try {
    // Ad elements are hidden by a style sheet of the tab (page_styles.cpp), which the page's
    // content security policy can't refuse. Video ads are skipped, not hidden: the player must
    // go on to the real video.
    if (window.__kivAdTimer == null) {
      window.__kivAdTimer = setInterval(function () {
        try {
          var skip = document.querySelector('.ytp-ad-skip-button, .ytp-ad-skip-button-modern, .ytp-skip-ad-button');
          if (skip) skip.click();
          var close = document.querySelector('.ytp-ad-overlay-close-button');
          if (close) close.click();
          var player = document.querySelector('.html5-video-player');
          if (player && player.classList.contains('ad-showing')) {
            var video = player.querySelector('video');
            // An unknown (0 or NaN) or endless duration can't be jumped to.
            if (video && typeof video.duration === 'number' && isFinite(video.duration) && video.duration !== 0) {
              video.currentTime = video.duration;
            }
          }
        } catch (e) {}
      }, 800);
    }
  } catch (e) {}
})();
