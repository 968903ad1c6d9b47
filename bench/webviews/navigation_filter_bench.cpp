// The navigation filter runs for every navigation of every tab: the cost of one decision
// for an allowed host (a full scan of the ad-host list), a blocked one (which also builds
// its log line) and the key bridge.
#include <benchmark/benchmark.h>

#include "url/url.hpp"
#include "webviews/navigation_filter.hpp"

namespace {

void decide(benchmark::State& state, const char* address, bool adblock) {
    auto url = kiv::url::parse(address);
    if (!url) {
        state.SkipWithError("unparsable");
        return;
    }
    for (auto _ : state) {
        auto verdict = kiv::webviews::decide_navigation(*url, adblock);
        benchmark::DoNotOptimize(verdict);
    }
}

BENCHMARK_CAPTURE(decide, allowed_host, "https://www.example.com/some/page?q=1", true);
BENCHMARK_CAPTURE(decide, allowed_deep_host, "https://a.b.c.d.news.example.co.uk/", true);
BENCHMARK_CAPTURE(decide, blocked_ad_host, "https://securepubads.g.doubleclick.net/tag", true);
BENCHMARK_CAPTURE(decide, blocked_last_entry, "https://ad.mail.ru/x", true);
BENCHMARK_CAPTURE(decide, adblock_off, "https://securepubads.g.doubleclick.net/tag", false);
BENCHMARK_CAPTURE(decide, blocked_scheme, "data:text/html,hello", true);

// The whole per-navigation path as the tab sees it: parse the engine's address, decide.
void parse_and_decide(benchmark::State& state) {
    for (auto _ : state) {
        auto url = kiv::url::parse("https://www.example.com/some/page?q=1");
        auto verdict = kiv::webviews::decide_navigation(*url, true);
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(parse_and_decide);

} // namespace
