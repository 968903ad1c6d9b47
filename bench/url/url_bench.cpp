// Cost of parsing the kinds of address the browser handles: typed and linked pages,
// relative links resolved against a page, international and numeric hosts.

#include "url/url.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times one parse of input per iteration, resolved against base_text when one is given. The base
// is parsed once before the loop, so its cost stays out of the timing; base_text is expected to
// parse, since its result is dereferenced without a check.
void parse_each(benchmark::State& state, const char* input, const char* base_text) {
    std::optional<kiv::url::Url> base;
    if (base_text) {
        base = *kiv::url::parse(base_text);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto url = kiv::url::parse(input, base ? &*base : nullptr);
        benchmark::DoNotOptimize(url);
        bytes += std::char_traits<char>::length(input);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Times only serializing an already parsed URL back to text; the parse happens once, before the
// loop.
void href(benchmark::State& state) {
    const auto url =
        *kiv::url::parse("https://user@www.example.com:8443/a/b/c/index.html?q=search+terms#top");
    for (auto _ : state) {
        benchmark::DoNotOptimize(url.href());
    }
}

} // namespace

BENCHMARK_CAPTURE(parse_each, plain_https, "https://www.example.com/", nullptr);
BENCHMARK_CAPTURE(parse_each, typical_page,
                  "https://news.example.org/world/2024/06/11/story-title.html?utm_source=feed&"
                  "utm_medium=rss#comments",
                  nullptr);
BENCHMARK_CAPTURE(parse_each, search_query,
                  "https://duckduckgo.com/?q=what+is+a+url+parser%3F&t=h_&ia=web&kl=wt-wt",
                  nullptr);
// A relative reference with a ".." step, resolved against a page's address to cost base
// resolution.
BENCHMARK_CAPTURE(parse_each, relative_link, "../images/logo.png?v=3",
                  "https://www.example.com/docs/guide/intro.html");
// Mixes "." and ".." segments, including a percent-encoded "%2e%2E" in both letter cases, to cost
// path normalization.
BENCHMARK_CAPTURE(parse_each, dot_segments, "https://h/a/./b/../../c/%2e%2E/d/./e", nullptr);
BENCHMARK_CAPTURE(parse_each, idna_host, "https://bücher.example/straße", nullptr);
BENCHMARK_CAPTURE(parse_each, ipv4_host, "http://192.168.0.1:8080/status", nullptr);
BENCHMARK_CAPTURE(parse_each, ipv6_host, "http://[2001:db8:0:0:1:0:0:1]/", nullptr);
BENCHMARK_CAPTURE(parse_each, file_path, "file:///C:/Users/me/Documents/report%20final.pdf",
                  nullptr);
BENCHMARK_CAPTURE(parse_each, data_url,
                  "data:text/html;charset=utf-8;base64,PGgxPkhpPC9oMT4=", nullptr);
BENCHMARK(href);
