
(function () {
  try {
    // The fourteen ad-network host fragments, matched as plain substrings of a frame's src.
    // doubleclick.net, googlesyndication.com and adnxs.com are whole hosts of the navigation
    // block list; the next nine are parts of hosts of that list; the last two, adriver and
    // betweendigital, name networks the block list lacks.
    var AD_SERVING_HOSTS = ['doubleclick.net', 'googlesyndication.com'];
    var AD_NETWORK_HOST_FRAGMENTS = [
      'adnxs.com',
      'amazon-adsystem',
      'criteo',
      'pubmatic',
      'rubiconproject',
      'openx',
      'adform',
      'smartadserver',
      'taboola',
      'outbrain',
      'adriver',
      'betweendigital'
    ];

    var frame_from = function (fragment) {
      return "iframe[src*='" + fragment + "']";
    };
    var SELECTORS = [].concat(
      ['ins.adsbygoogle', '[id^=google_ads_iframe]', '[id^=div-gpt-ad]', '[id^=aswift_]', 'iframe[id^=google_ads]'],
      AD_SERVING_HOSTS.map(frame_from),
      ["iframe[src*='/ads/']"],
      AD_NETWORK_HOST_FRAGMENTS.map(frame_from),
      [
        '.taboola-container',
        '.trc_related_container',
        '.OB-REACT-WRAPPER',
        '.OUTBRAIN',
        '[data-widget_id^=taboola]',
        '[id^=taboola-]',
        "[class*='taboola']"
      ],
      [
        '[id^=ad-]',
        '[id^=ads-]',
        '[id^=ad_]',
        '[id^=banner-ad]',
        '[id$=-ad]',
        '[id$=_ad]',
        "[class^='ad-']",
        "[class^='ads-']",
        "[class*=' ad-']",
        "[class*='advert']",
        '.ad-banner',
        '.ad-container',
        '.ad-wrapper',
        '.ad-slot',
        '.ad-unit',
        '.adsbox',
        '.sponsored',
        '.sponsor-label',
        '[data-ad]',
        '[data-ad-slot]',
        "[aria-label='Реклама']"
      ],
      [
        'ytd-display-ad-renderer',
        'ytd-promoted-video-renderer',
        'ytd-ad-slot-renderer',
        'ytd-in-feed-ad-layout-renderer',
        '#masthead-ad',
        '.ytp-ad-overlay-container',
        '.ytp-ad-message-container',
        'ytd-banner-promo-renderer'
      ]
    );
    var HIDDEN = '{display:none!important;visibility:hidden!important;height:0!important}';

    if (!document.getElementById('kiv-adblock')) {
      var style = document.createElement('style');
      style.id = 'kiv-adblock';
      style.textContent = SELECTORS.join(',') + HIDDEN;
      (document.head || document.documentElement).appendChild(style);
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
