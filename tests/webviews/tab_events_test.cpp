/*
 * Tests the builders behind tab events. These make the JSON payloads for page loads, commands,
 * address changes, new windows, crashes, hangs, permission requests and downloads. Also tested are
 * the helpers that shape download names and addresses, and the log lines for creating and
 * destroying a webview. Payload keys come out in sorted order, so each dump is compared as exact
 * text. The log's number format is checked on its own, and the create line shows coordinates in
 * the same form.
 */
#include <gtest/gtest.h>

#include <limits>

#include "webviews/tab_args.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"

namespace {

using namespace kiv::webviews;

// Keys in the order the payload is written.
std::vector<std::string> keys(const nlohmann::json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.push_back(it.key());
    return out;
}

// Absent values are written as null rather than left out: a total of 0 becomes null, and so does a
// missing finish path. A failed finish given no reason gets "failed". The start payload adds the
// file's name taken from the path.
TEST(TabPayloads, HaveExactlyTheirKeysInByteOrder) {
    auto load = page_load_payload("t1", true, "https://a.test/");
    EXPECT_EQ(keys(load), (std::vector<std::string>{"label", "loading", "url"}));
    EXPECT_EQ(load.dump(), R"({"label":"t1","loading":true,"url":"https://a.test/"})");

    EXPECT_EQ(cmd_payload("palette", "t1").dump(), R"({"cmd":"palette","label":"t1"})");
    EXPECT_EQ(page_address_payload("t1", "https://a.test/#x").dump(),
              R"({"label":"t1","url":"https://a.test/#x"})");
    EXPECT_EQ(new_window_payload("t2", "t1", "https://b.test/").dump(),
              R"({"label":"t2","opener":"t1","url":"https://b.test/"})");
    EXPECT_EQ(page_crash_payload("t1", "crashed").dump(), R"({"label":"t1","reason":"crashed"})");

    EXPECT_EQ(page_hang_payload("t1", false).dump(), R"({"label":"t1","responsive":false})");
    EXPECT_EQ(permission_payload("p1", "t1", "https://a.test", {"camera", "microphone"}).dump(),
              R"({"id":"p1","label":"t1","site":"https://a.test","what":["camera","microphone"]})");

    auto start =
        download_start_payload("d1", "https://a.test/r.pdf", "/home/u/Downloads/r (1).pdf");
    EXPECT_EQ(
        start.dump(),
        R"({"id":"d1","name":"r (1).pdf","path":"/home/u/Downloads/r (1).pdf","phase":"start","url":"https://a.test/r.pdf"})");
    EXPECT_EQ(
        download_progress_payload("d1", "https://a.test/r.pdf", 512, 4096).dump(),
        R"({"id":"d1","phase":"progress","received":512,"total":4096,"url":"https://a.test/r.pdf"})");
    EXPECT_EQ(
        download_progress_payload("d1", "https://a.test/r.pdf", 512, 0).dump(),
        R"({"id":"d1","phase":"progress","received":512,"total":null,"url":"https://a.test/r.pdf"})");

    auto done =
        download_finish_payload("d1", "https://a.test/r.pdf", std::string("/d/r.pdf"), true);
    EXPECT_EQ(
        done.dump(),
        R"({"id":"d1","path":"/d/r.pdf","phase":"finish","success":true,"url":"https://a.test/r.pdf"})");
    auto failed =
        download_finish_payload("d1", "https://a.test/r.pdf", std::nullopt, false, "disk-full");
    EXPECT_EQ(
        failed.dump(),
        R"({"id":"d1","path":null,"phase":"finish","reason":"disk-full","success":false,"url":"https://a.test/r.pdf"})");
    EXPECT_EQ(download_finish_payload("d1", "u", std::nullopt, false)["reason"], "failed");
}

// download_name falls back to "file" when the path has no final name, ends in "..", or holds a
// name that is not valid UTF-8.
TEST(TabPayloads, DownloadNamesAndPathsAreText) {
    EXPECT_EQ(download_name("/d/report.pdf"), "report.pdf");
    EXPECT_EQ(download_name("/d/"), "file");
    EXPECT_EQ(download_name(""), "file");
    EXPECT_EQ(download_name("/d/.."), "file");
    EXPECT_EQ(download_name("/d/caf\xC3\xA9.txt"), "caf\xC3\xA9.txt");
    EXPECT_EQ(download_name("/d/bad\xFF.txt"), "file");
    // The start payload's path keeps the surrounding text but not the invalid byte, so the JSON
    // can always be dumped.
    auto start = download_start_payload("d1", "https://a.test/", "/d/bad\xFF.txt");
    EXPECT_EQ(start["path"], "/d/bad\xEF\xBF\xBD.txt");
    EXPECT_EQ(start["name"], "file");
    // dump must never throw on what a payload carries
    EXPECT_NO_THROW(start.dump());
}

// Scheme and host are lower-cased. For data: addresses only the part up to and including the first
// comma is kept, so the content is not carried. Without a comma the data: address is kept whole,
// and a blob: address is unchanged.
TEST(TabPayloads, DownloadsOfDataAddressesKeepNoData) {
    EXPECT_EQ(download_address("DATA:text/csv;base64,YSxiCjEsMgo="), "data:text/csv;base64,");
    EXPECT_EQ(download_address("data:,hello"), "data:,");
    EXPECT_EQ(download_address("data:text/plain"), "data:text/plain");
    EXPECT_EQ(download_address("HTTPS://Example.COM/f.zip"), "https://example.com/f.zip");
    EXPECT_EQ(download_address("blob:http://a.test/4d2c"), "blob:http://a.test/4d2c");
}

// Dot segments are resolved and the default port is dropped. An empty input stays empty, and
// about:blank passes unchanged.
TEST(TabPayloads, AddressesInTheParsersForm) {
    EXPECT_EQ(normalised_address("HTTPS://Example.COM:443/a/../b"), "https://example.com/b");
    EXPECT_EQ(normalised_address("about:blank"), "about:blank");
    EXPECT_EQ(normalised_address(""), "");
}

// Output never uses an exponent and has the fewest digits that give back the value. So 1e21 is
// written out in full, 1.5e-7 becomes 0.00000015, and negative zero keeps its sign. The largest
// double comes out as 309 digits.
TEST(TabLog, NumbersInTheShortestFixedForm) {
    const std::pair<double, const char*> cases[] = {
        {1280, "1280"},
        {-100000, "-100000"},
        {0.5, "0.5"},
        {0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1e21, "1000000000000000000000"},
        {1.5e-7, "0.00000015"},
        {123.456, "123.456"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(number_text(value), text) << text;
    EXPECT_EQ(number_text(std::numeric_limits<double>::max()).size(), 309u);
    EXPECT_EQ(number_text(std::numeric_limits<double>::denorm_min()).find('e'), std::string::npos);
}

// Coordinates and sizes use number_text (10.25 stays 10.25, -5 stays -5), and the url is logged as
// given, without normalising.
TEST(TabLog, LinesAsTheTableGivesThem) {
    WebviewCreateArgs a{
        "3f2b-uuid", "HTTPS://Example.com", -100000, -100000, 1280, 800, false, true, true};
    EXPECT_EQ(create_entry_line(a), "[kiv] webview_create label=3f2b-uuid url=HTTPS://Example.com "
                                    "glass=false x=-100000 y=-100000 w=1280 h=800");
    a.glass = true;
    a.x = 10.25;
    a.height = -5;
    EXPECT_EQ(create_entry_line(a), "[kiv] webview_create label=3f2b-uuid url=HTTPS://Example.com "
                                    "glass=true x=10.25 y=-100000 w=1280 h=-5");
    EXPECT_EQ(create_reuse_line("t"), "[kiv] webview_create reuse label=t (reposition only)");
    EXPECT_EQ(create_ok_line("t"), "[kiv] webview_create OK label=t");
    EXPECT_EQ(create_error_line("t", "boom"), "[kiv] webview_create ERR label=t: boom");
    EXPECT_EQ(destroy_line("t"), "[kiv] webview_destroy label=t");
}

} // namespace
