#include "url/encoding.hpp"
#include "url/host.hpp"
#include "url/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kiv::url::parse;
using kiv::url::Url;

struct Case {
    const char* input;
    const char* base; // nullptr: no base
    const char* href;
    const char* scheme;
    std::optional<std::string> host; // nullopt: a null host
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.input << (c.base ? std::string(" against ") + c.base : std::string());
}

std::expected<Url, std::string> parse_case(const char* input, const char* base) {
    if (!base) {
        return parse(input);
    }
    auto parsed_base = parse(base);
    EXPECT_TRUE(parsed_base) << "base " << base;
    return parse(input, &*parsed_base);
}

class Parses : public testing::TestWithParam<Case> {};

TEST_P(Parses, ToTheNormalisedRecord) {
    const Case& c = GetParam();
    auto url = parse_case(c.input, c.base);
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    // The serialisation is a fixed point: parsing it again changes nothing.
    auto again = parse(url->href());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(
    Basics, Parses,
    testing::Values(
        Case{"HTTPS://User:Pa%73s@EXAMPLE.com:443/a/b?q=1#f", nullptr,
             "https://User:Pa%73s@example.com/a/b?q=1#f", "https", "example.com"},
        Case{"  http://example.com/\t\n  ", nullptr, "http://example.com/", "http", "example.com"},
        Case{"http://example.com:8080", nullptr, "http://example.com:8080/", "http", "example.com"},
        Case{"ws://h:80/", nullptr, "ws://h/", "ws", "h"},
        Case{"wss://h:443/", nullptr, "wss://h/", "wss", "h"},
        Case{"ftp://h:21/", nullptr, "ftp://h/", "ftp", "h"},
        Case{"foo://h:80/", nullptr, "foo://h:80/", "foo", "h"},
        Case{"http:\\\\h\\a\\b", nullptr, "http://h/a/b", "http", "h"},
        Case{"mailto:Someone@Example.com", nullptr, "mailto:Someone@Example.com", "mailto",
             std::nullopt},
        Case{"data:text/plain,a b ?x", nullptr, "data:text/plain,a b%20?x", "data", std::nullopt},
        Case{"javascript:alert(1)", nullptr, "javascript:alert(1)", "javascript", std::nullopt},
        Case{"sc://h/.//p", nullptr, "sc://h//p", "sc", "h"},
        Case{"sc:/.//p", nullptr, "sc:/.//p", "sc", std::nullopt},
        Case{"sc://", nullptr, "sc://", "sc", ""},
        Case{"http://a@b@c/", nullptr, "http://a%40b@c/", "http", "c"}));

INSTANTIATE_TEST_SUITE_P(
    AgainstABase, Parses,
    testing::Values(Case{"../x", "http://h/a/b/c", "http://h/a/x", "http", "h"},
                    Case{"//other/p", "https://h/a", "https://other/p", "https", "other"},
                    Case{"?q", "http://h/a?x#y", "http://h/a?q", "http", "h"},
                    Case{"#f", "http://h/a?x#y", "http://h/a?x#f", "http", "h"},
                    Case{"", "http://h/a?x#y", "http://h/a?x", "http", "h"},
                    Case{"/abs", "http://u:p@h:81/a", "http://u:p@h:81/abs", "http", "h"},
                    Case{"http:rel", "http://h/a/b", "http://h/a/rel", "http", "h"},
                    Case{"#frag", "about:blank", "about:blank#frag", "about", std::nullopt},
                    Case{"g;x=1/../y", "http://a/b/c/d;p?q", "http://a/b/c/y", "http", "a"},
                    Case{"..//x", "non-sp:/a/b", "non-sp:/.//x", "non-sp", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Paths, Parses,
    testing::Values(Case{"http://h/a/./b/../c", nullptr, "http://h/a/c", "http", "h"},
                    Case{"http://h/a/%2e/b/%2E%2e/c", nullptr, "http://h/a/c", "http", "h"},
                    Case{"http://h/a/.%2e", nullptr, "http://h/", "http", "h"},
                    Case{"http://h/../../..", nullptr, "http://h/", "http", "h"},
                    Case{"http://h/a/..", nullptr, "http://h/", "http", "h"},
                    Case{"http://h/a/.", nullptr, "http://h/a/", "http", "h"},
                    Case{"http://h/%2e%2", nullptr, "http://h/%2e%2", "http", "h"},
                    Case{"file:c:\\dir\\x.html", nullptr, "file:///c:/dir/x.html", "file", ""},
                    Case{"file:///C|/x", nullptr, "file:///C:/x", "file", ""},
                    Case{"file:///C:/a/../..", nullptr, "file:///C:/", "file", ""},
                    Case{"/x", "file:///C:/a/b", "file:///C:/x", "file", ""},
                    Case{"..", "file:///C:/", "file:///C:/", "file", ""},
                    Case{"/D:/y", "file:///C:/a", "file:///D:/y", "file", ""},
                    Case{"file://localhost/etc", nullptr, "file:///etc", "file", ""},
                    Case{"file://Server/share", nullptr, "file://server/share", "file", "server"},
                    Case{"//C|/x", "file:///tmp", "file:///C:/x", "file", ""}));

INSTANTIATE_TEST_SUITE_P(
    PercentEncoding, Parses,
    testing::Values(Case{"http://h/ \"<>`#", nullptr, "http://h/%20%22%3C%3E%60#", "http", "h"},
                    Case{"http://h/{}^|", nullptr, "http://h/%7B%7D%5E|", "http", "h"},
                    Case{"http://h/?a b\"'<>", nullptr, "http://h/?a%20b%22%27%3C%3E", "http", "h"},
                    Case{"sc://h/?a'b", nullptr, "sc://h/?a'b", "sc", "h"},
                    Case{"http://h/# \"<>`'", nullptr, "http://h/#%20%22%3C%3E%60'", "http", "h"},
                    Case{"http://a b:c;d=e[]|@h/", nullptr, "http://a%20b:c%3Bd%3De%5B%5D%7C@h/",
                         "http", "h"},
                    Case{"http://h/ü?é#ß", nullptr, "http://h/%C3%BC?%C3%A9#%C3%9F", "http", "h"},
                    Case{"http://h/%zz%41", nullptr, "http://h/%zz%41", "http", "h"},
                    Case{"sc:ü x", nullptr, "sc:%C3%BC x", "sc", std::nullopt},
                    Case{"http://h/\x01\x7f", nullptr, "http://h/%01%7F", "http", "h"}));

INSTANTIATE_TEST_SUITE_P(
    Domains, Parses,
    testing::Values(
        Case{"http://ExAmPlE.CoM/", nullptr, "http://example.com/", "http", "example.com"},
        Case{"http://bücher.de/", nullptr, "http://xn--bcher-kva.de/", "http", "xn--bcher-kva.de"},
        Case{"http://BÜCHER.de/", nullptr, "http://xn--bcher-kva.de/", "http", "xn--bcher-kva.de"},
        // Non-transitional: the deviations stay.
        Case{"https://faß.de/", nullptr, "https://xn--fa-hia.de/", "https", "xn--fa-hia.de"},
        Case{"http://σς.gr/", nullptr, "http://xn--3xab.gr/", "http", "xn--3xab.gr"},
        Case{"http://💩.la/", nullptr, "http://xn--ls8h.la/", "http", "xn--ls8h.la"},
        Case{"http://☃.net/", nullptr, "http://xn--n3h.net/", "http", "xn--n3h.net"},
        // CheckHyphens is off.
        Case{"http://ab--ü.com/", nullptr, "http://xn--ab---3ra.com/", "http", "xn--ab---3ra.com"},
        Case{"http://-ü-/", nullptr, "http://xn-----xka/", "http", "xn-----xka"},
        Case{"http://www.foo。bar．com/", nullptr, "http://www.foo.bar.com/", "http",
             "www.foo.bar.com"},
        Case{"http://Ｇｏ.com/", nullptr, "http://go.com/", "http", "go.com"},
        Case{"http://a\u00adb/", nullptr, "http://ab/", "http", "ab"},
        Case{"http://a<\u0338b/", nullptr, "http://xn--ab-tjv/", "http", "xn--ab-tjv"},
        Case{"http://a%3E%CC%B8b/", nullptr, "http://xn--ab-wjv/", "http", "xn--ab-wjv"},
        Case{"http://%62%C3%BCcher.de/", nullptr, "http://xn--bcher-kva.de/", "http",
             "xn--bcher-kva.de"},
        Case{"http://XN--BCHER-KVA.de/", nullptr, "http://xn--bcher-kva.de/", "http",
             "xn--bcher-kva.de"},
        Case{"http://他们为什么不说中文/", nullptr, "http://xn--ihqwcrb4cv8a8dqg056pqjye/", "http",
             "xn--ihqwcrb4cv8a8dqg056pqjye"},
        Case{"http://xn--ls8h.xn--tda/", nullptr, "http://xn--ls8h.xn--tda/", "http",
             "xn--ls8h.xn--tda"},
        // Hyphens and empty labels beside a label that needs IDNA processing.
        Case{"http://-x.ß/", nullptr, "http://-x.xn--zca/", "http", "-x.xn--zca"},
        Case{"http://ab--c.ß/", nullptr, "http://ab--c.xn--zca/", "http", "ab--c.xn--zca"},
        Case{"http://x..ß./", nullptr, "http://x..xn--zca./", "http", "x..xn--zca."},
        // VerifyDnsLength is off.
        Case{"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/",
             nullptr,
             "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/",
             "http", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        // ICU 72 has the table of Unicode 15, where ẞ still maps to "ss" (later: "ß").
        Case{"http://straẞe.de/", nullptr, "http://strasse.de/", "http", "strasse.de"},
        Case{"http://a_b*c/", nullptr, "http://a_b*c/", "http", "a_b*c"},
        Case{"sc://ü.Example/", nullptr, "sc://%C3%BC.Example/", "sc", "%C3%BC.Example"}));

INSTANTIATE_TEST_SUITE_P(
    Ipv4, Parses,
    testing::Values(
        Case{"http://127.0.0.1/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        Case{"http://0x7f.1/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        Case{"http://0177.0.0.01/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        Case{"http://2130706433/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        Case{"http://0x7F000001./", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        Case{"http://1.2.65535/", nullptr, "http://1.2.255.255/", "http", "1.2.255.255"},
        Case{"http://4294967295/", nullptr, "http://255.255.255.255/", "http", "255.255.255.255"},
        Case{"http://0x/", nullptr, "http://0.0.0.0/", "http", "0.0.0.0"},
        Case{"http://１２７.0.0.1/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        Case{"http://%30x7f.1/", nullptr, "http://127.0.0.1/", "http", "127.0.0.1"},
        // Only a last label that is a number makes an address.
        Case{"http://1.2.3.foo/", nullptr, "http://1.2.3.foo/", "http", "1.2.3.foo"},
        Case{"http://0x7f.1.example/", nullptr, "http://0x7f.1.example/", "http", "0x7f.1.example"},
        Case{"sc://0x7f.1/", nullptr, "sc://0x7f.1/", "sc", "0x7f.1"}));

INSTANTIATE_TEST_SUITE_P(
    Ipv6, Parses,
    testing::Values(
        Case{"http://[::]/", nullptr, "http://[::]/", "http", "[::]"},
        Case{"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/", "http", "[::1]"},
        Case{"http://[1:0:0:0:0:0:0:0]/", nullptr, "http://[1::]/", "http", "[1::]"},
        // The first of two equally long zero runs is compressed; a single zero is not.
        Case{"http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/", "http",
             "[1::2:0:0:3:4]"},
        Case{"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/", "http", "[1:0:0:2::3]"},
        Case{"http://[1:0:2:0:3:0:4:0]/", nullptr, "http://[1:0:2:0:3:0:4:0]/", "http",
             "[1:0:2:0:3:0:4:0]"},
        Case{"http://[ABCD:0001::0EF]:8080/", nullptr, "http://[abcd:1::ef]:8080/", "http",
             "[abcd:1::ef]"},
        Case{"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/", "http",
             "[::ffff:c0a8:1]"},
        Case{"http://[::127.0.0.1]/", nullptr, "http://[::7f00:1]/", "http", "[::7f00:1]"},
        Case{"sc://[1::2]:99/", nullptr, "sc://[1::2]:99/", "sc", "[1::2]"}));

struct Failure {
    const char* input;
    const char* base;
    const char* error;
};

std::ostream& operator<<(std::ostream& os, const Failure& f) {
    return os << f.input;
}

class Fails : public testing::TestWithParam<Failure> {};

TEST_P(Fails, WithItsErrorText) {
    const Failure& f = GetParam();
    auto url = parse_case(f.input, f.base);
    ASSERT_FALSE(url) << url->href();
    EXPECT_EQ(url.error(), f.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fails,
    testing::Values(Failure{"example.com/path", nullptr, "relative URL without a base"},
                    Failure{"", nullptr, "relative URL without a base"},
                    Failure{"1http://h/", nullptr, "relative URL without a base"},
                    Failure{"x", "about:blank", "relative URL against a base with an opaque path"},
                    Failure{"http://", nullptr, "missing host"},
                    Failure{"http://user@/", nullptr, "missing host"},
                    Failure{"http://:80/", nullptr, "missing host"},
                    Failure{"http://h:65536/", nullptr, "invalid port"},
                    Failure{"http://h:8o/", nullptr, "invalid port"},
                    Failure{"http://h:-1/", nullptr, "invalid port"},
                    Failure{"http://a b/", nullptr, "invalid host"},
                    Failure{"http://a%00b/", nullptr, "invalid host"},
                    Failure{"http://a%25b/", nullptr, "invalid host"},
                    Failure{"http://a<b/", nullptr, "invalid host"},
                    Failure{"http://%zz/", nullptr, "invalid host"},
                    Failure{"http://xn--a/", nullptr, "invalid host"},
                    Failure{"http://xn--abc-/", nullptr, "invalid host"},
                    Failure{"http://a\u200db/", nullptr, "invalid host"},
                    Failure{"http://\u0301a/", nullptr, "invalid host"},
                    Failure{"http://1a.\u05d0/", nullptr, "invalid host"},
                    Failure{"http://\ufdd0/", nullptr, "invalid host"},
                    Failure{"http://\u00ad/", nullptr, "invalid host"},
                    Failure{"sc://a b/", nullptr, "invalid host"},
                    Failure{"sc://a^b/", nullptr, "invalid host"},
                    Failure{"http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
                    Failure{"http://256.0.0.1/", nullptr, "invalid IPv4 address"},
                    Failure{"http://1.2.3.09/", nullptr, "invalid IPv4 address"},
                    Failure{"http://4294967296/", nullptr, "invalid IPv4 address"},
                    Failure{"http://foo.0x/", nullptr, "invalid IPv4 address"},
                    Failure{"http://[::1/", nullptr, "invalid IPv6 address"},
                    Failure{"http://[1::2::3]/", nullptr, "invalid IPv6 address"},
                    Failure{"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid IPv6 address"},
                    Failure{"http://[1:2:3:4:5:6:7]/", nullptr, "invalid IPv6 address"},
                    Failure{"http://[::1.2.3]/", nullptr, "invalid IPv6 address"},
                    Failure{"http://[::01.2.3.4]/", nullptr, "invalid IPv6 address"},
                    Failure{"sc://[::1/", nullptr, "invalid IPv6 address"},
                    Failure{"file://a b/", nullptr, "invalid host"}));

// Hosts that UTS #46 refuses under the URL Standard's options, through the Unicode form
// and through the ACE form of each rule.
INSTANTIATE_TEST_SUITE_P(
    Uts46, Fails,
    testing::Values(
        // Punycode that doesn't decode, or decodes to nothing or to ASCII only.
        Failure{"http://xn--/", nullptr, "invalid host"},
        Failure{"http://xn--9/", nullptr, "invalid host"},
        Failure{"http://xn--99999999/", nullptr, "invalid host"},
        Failure{"http://xn--ls8h=/", nullptr, "invalid host"},
        Failure{"http://xn--te\u0161la/", nullptr, "invalid host"},
        Failure{"http://a.xn--ss-/", nullptr, "invalid host"},
        // A decoded label must be what processing its Unicode form would have kept.
        Failure{"http://xn--xn--a--gua.pt/", nullptr, "invalid host"}, // "xn--" again
        Failure{"http://xn--u-ccb/", nullptr, "invalid host"},         // not NFC
        Failure{"http://xn--acom-0w1b/", nullptr, "invalid host"},     // a mapped U+2488
        Failure{"http://xn--zn7c.com/", nullptr, "invalid host"},      // U+FFFD
        Failure{"http://a\u2488com/", nullptr, "invalid host"},
        Failure{"http://\ufffd.com/", nullptr, "invalid host"},
        // Joiners out of context.
        Failure{"http://a\u200cb/", nullptr, "invalid host"},
        Failure{"http://xn--ab-j1t/", nullptr, "invalid host"},
        Failure{"http://\u200d.example/", nullptr, "invalid host"},
        Failure{"http://xn--1ug.example/", nullptr, "invalid host"},
        // The Bidi rule, in every label of a domain that holds right-to-left text.
        Failure{"http://\u064aa/", nullptr, "invalid host"},
        Failure{"http://\u064a.1/", nullptr, "invalid host"},
        Failure{"http://xn--mhb.1/", nullptr, "invalid host"},
        Failure{"http://\u0661\u06f1/", nullptr, "invalid host"},
        // A label that begins with a combining mark once decoded.
        Failure{"http://xn--a-wbb/", nullptr, "invalid host"},
        Failure{"http://xn--ssa.pt/", nullptr, "invalid host"}));

TEST(HostParser, HugeHostsStayCheap) {
    // Lowering only: any length goes.
    const std::string ascii(200000, 'a');
    EXPECT_EQ(parse("http://" + ascii + "/")->host, ascii);
    // Punycode over many distinct code points costs their number times the label's
    // length; a crafted label of that kind is refused rather than worked through.
    std::u32string distinct;
    for (char32_t c = 0x4E00; distinct.size() < 20000; ++c) {
        distinct += c;
    }
    EXPECT_EQ(parse("http://" + kiv::url::utf32_to_utf8(distinct) + "/").error(), "invalid host");
    EXPECT_EQ(parse("http://xn--" + std::string(10000, 'a') + "/").error(), "invalid host");
    const auto repeat = [](std::string_view piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) {
            s += piece;
        }
        return s;
    };
    // Up to 1000 UTF-16 code units a label still converts, and the ASCII form comes whole
    // however much longer than the input it is.
    auto long_label = parse("http://" + repeat("ü", 1000) + "/");
    ASSERT_TRUE(long_label) << long_label.error();
    EXPECT_TRUE(long_label->host->starts_with("xn--tda"));
    EXPECT_EQ(parse("http://" + repeat("ü", 1001) + "/").error(), "invalid host");
    EXPECT_EQ(parse("http://" + repeat("ü.", 300) + "/")->host, repeat("xn--tda.", 300));
    // Short labels, but more than 64 KiB of them.
    EXPECT_EQ(parse("http://" + repeat("ü.", 22000) + "/").error(), "invalid host");
}

TEST(UrlRecord, KeepsThePiecesSeparately) {
    auto url = parse("HTTP://u:p@[::1]:8080/a/b?c#d");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->username, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->host, "[::1]");
    EXPECT_EQ(url->port, 8080);
    EXPECT_EQ(url->path, "/a/b");
    EXPECT_EQ(url->query, "c");
    EXPECT_EQ(url->fragment, "d");
    EXPECT_FALSE(url->opaque_path);
    EXPECT_TRUE(url->special());

    auto opaque = parse("mailto:x@y?subject=hi");
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->opaque_path);
    EXPECT_FALSE(opaque->special());
    EXPECT_EQ(opaque->path, "x@y");
    EXPECT_EQ(opaque->host, std::nullopt);

    auto empty = parse("http://h?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query, "");
    EXPECT_EQ(empty->fragment, "");
    EXPECT_EQ(empty->href(), "http://h/?#");
}

TEST(UrlRecord, ABaseOfAnyShapeResolves) {
    // The base's path is read back from its serialised form, so empty segments and a
    // drive letter in it must survive the round trip.
    auto base = parse("file:///C:/a//b/");
    ASSERT_TRUE(base);
    EXPECT_EQ(parse("../c", &*base)->href(), "file:///C:/a//c");
    EXPECT_EQ(parse("../../..", &*base)->href(), "file:///C:/");
    auto root = parse("sc:/");
    ASSERT_TRUE(root);
    EXPECT_EQ(parse("x", &*root)->href(), "sc:/x");
}

TEST(InvalidUtf8, IsReplacedBeforeParsing) {
    EXPECT_EQ(parse("http://h/a\xff"
                    "b")
                  ->href(),
              "http://h/a%EF%BF%BDb");
    // One U+FFFD for each maximal ill-formed subpart.
    EXPECT_EQ(parse("http://h/\xe2\x82?\xf0\x28#\xed\xa0\x80")->href(),
              "http://h/%EF%BF%BD?%EF%BF%BD(#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
    EXPECT_EQ(parse("http://\xc3(.com/").error(), "invalid host");
    EXPECT_EQ(parse("sc:\xc0\xaf")->href(), "sc:%EF%BF%BD%EF%BF%BD");
}

TEST(Encoding, ScrubsUtf8LikeTheEncodingStandard) {
    using kiv::url::scrub_utf8;
    EXPECT_EQ(scrub_utf8("plain ü"), "plain ü");
    EXPECT_EQ(scrub_utf8("\x80"), "\uFFFD");
    EXPECT_EQ(scrub_utf8("\xe0\x80\x80"), "\uFFFD\uFFFD\uFFFD");           // overlong
    EXPECT_EQ(scrub_utf8("\xf4\x90\x80\x80"), "\uFFFD\uFFFD\uFFFD\uFFFD"); // above U+10FFFF
    EXPECT_EQ(scrub_utf8("\xf0\x9f\x98"), "\uFFFD");                       // truncated
    EXPECT_EQ(scrub_utf8("a\xc3"), "a\uFFFD");
    EXPECT_EQ(scrub_utf8(std::string("\0\xff", 2)), std::string("\0\uFFFD", 4));
}

TEST(Encoding, ComponentSetEncodesWhatTheUserinfoSetLeaves) {
    using kiv::url::EncodeSet;
    using kiv::url::percent_encode;
    EXPECT_EQ(percent_encode("a b$%&+,/:;=@[]|~!*'()", EncodeSet::component),
              "a%20b%24%25%26%2B%2C%2F%3A%3B%3D%40%5B%5D%7C~!*'()");
    EXPECT_EQ(percent_encode("a b$%&+,/:;=@[]|", EncodeSet::userinfo),
              "a%20b$%&+,%2F%3A%3B%3D%40%5B%5D%7C");
    EXPECT_EQ(kiv::url::percent_decode("%41%4a%zz%4"), "AJ%zz%4");
}

TEST(HostParser, Ipv4NumberFormsAndEnds) {
    using kiv::url::parse_ipv4;
    EXPECT_EQ(parse_ipv4("0x7f.0.0.1"), 0x7F000001u);
    EXPECT_EQ(parse_ipv4("0300.0250.0.1"), 0xC0A80001u);
    EXPECT_EQ(parse_ipv4("192.168.1"), 0xC0A80001u);
    EXPECT_EQ(parse_ipv4("1.2.3.4."), 0x01020304u);
    EXPECT_FALSE(parse_ipv4("1.2.3.4.."));
    EXPECT_FALSE(parse_ipv4("0x100000000"));
    EXPECT_FALSE(parse_ipv4("99999999999999999999999"));
    EXPECT_FALSE(parse_ipv4("08"));
}

} // namespace
