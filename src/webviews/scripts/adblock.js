
(function () {
  try {
    // Ad elements are hidden by a style sheet of the tab (page_styles.cpp), which the page's
    // content security policy can't refuse. Its selectors all name a tag, class or id that the
    // style engine files them under; ads known only by a pattern of their attributes would be
    // tried against every element at every change of style, so this script matches those once,
    // when the page has been parsed and then as it changes, and marks them for the sheet.
    var PATTERNS = "[id^=google_ads_iframe],[id^=div-gpt-ad],[id^=aswift_],[data-widget_id^=taboola],[id^=taboola-],[class*='taboola'],[id^=ad-],[id^=ads-],[id^=ad_],[id^=banner-ad],[id$=-ad],[id$=_ad],[class^='ad-'],[class^='ads-'],[class*=' ad-'],[class*='advert'],[data-ad],[data-ad-slot],[aria-label='Реклама']";
    var MARK = 'data-kiv-ad';
    var WATCHED = ['id', 'class', 'aria-label', 'data-ad', 'data-ad-slot', 'data-widget_id'];
    var mark = function (element) {
      var ad = element.matches(PATTERNS);
      if (ad === element.hasAttribute(MARK)) return;
      if (ad) element.setAttribute(MARK, '');
      else element.removeAttribute(MARK);
    };
    var mark_within = function (root) {
      mark(root);
      var found = root.querySelectorAll(PATTERNS);
      for (var i = 0; i < found.length; i++) if (!found[i].hasAttribute(MARK)) found[i].setAttribute(MARK, '');
    };
    var start_marking = function () {
      try {
        var root = document.documentElement;
        if (!root) return;
        mark_within(root);
        new MutationObserver(function (records) {
          for (var i = 0; i < records.length; i++) {
            var record = records[i];
            if (record.type === 'attributes') {
              mark(record.target);
              continue;
            }
            for (var j = 0; j < record.addedNodes.length; j++)
              if (record.addedNodes[j].nodeType === 1) mark_within(record.addedNodes[j]);
          }
        }).observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: WATCHED });
      } catch (e) {}
    };
    // Once per document, like the timer below.
    if (window.__kivAdTimer == null) {
      if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start_marking);
      else start_marking();
    }

    // Video ads are skipped, not hidden: the player must go on to the real video.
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
