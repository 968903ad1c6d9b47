#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sodium.h>

#include "base/try.hpp"
#include "manifest/config.hpp"
#include "shell/plugins/minisign.hpp"
#include "tests/shell/plugins/minisign_tool.hpp"

namespace mini = kiv::shell::plugins::minisign;
using kiv::test::line_of;
using kiv::test::MinisignKeys;
using kiv::test::with_line;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string b64(const std::string& raw) {
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                      raw.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string unb64(const std::string& text) {
    std::string out(text.size(), '\0');
    size_t len = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                      text.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL);
    out.resize(len);
    return out;
}

// The signature line with its key id bytes (2..9) taken from another key.
std::string with_key_id(const std::string& sig_text, const mini::KeyId& id) {
    std::string raw = unb64(line_of(sig_text, 1));
    std::copy(id.begin(), id.end(), raw.begin() + 2);
    return with_line(sig_text, 1, b64(raw));
}

class Minisign : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(sodium_init() >= 0, true);
        dir = new kiv::test::TempDir();
        trusted = new MinisignKeys(dir->path() / "trusted");
        other = new MinisignKeys(dir->path() / "other");
    }
    static void TearDownTestSuite() {
        delete trusted;
        delete other;
        delete dir;
    }
    mini::PublicKey key() const { return *mini::parse_public_key_base64(trusted->pubkey_base64()); }
    std::expected<void, std::string> check(const std::string& sig_text,
                                           const std::string& data) const {
        auto sig = TRY(mini::parse_signature_text(sig_text));
        return mini::verify(key(), sig, bytes_of(data));
    }

    static inline kiv::test::TempDir* dir = nullptr;
    static inline MinisignKeys* trusted = nullptr;
    static inline MinisignKeys* other = nullptr;
    const std::string data = std::string("\x7f"
                                         "ELF package bytes\n\0\x01\x02",
                                         22);
};

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheTrustedKey) {
    EXPECT_TRUE(check(trusted->sign(data, false), data).has_value());
    EXPECT_TRUE(check(trusted->sign(data, true), data).has_value());
    auto sig = mini::parse_signature_text(trusted->sign(data, true));
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->algorithm, mini::Algorithm::Legacy);
}

TEST_F(Minisign, RefusesEveryTamperedCase) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        const std::string good = trusted->sign(data, legacy);

        std::string flipped = data;
        flipped[5] ^= 0x01;
        auto r = check(good, flipped);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "the signature does not match the file");

        r = check(other->sign(data, legacy), data);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("not by the trusted key"), std::string::npos) << r.error();

        // Another key's signature that claims the trusted key's id still fails on the
        // signature itself.
        r = check(with_key_id(other->sign(data, legacy), key().key_id), data);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "the signature does not match the file");

        mini::KeyId wrong = key().key_id;
        wrong[0] ^= 0xFF;
        r = check(with_key_id(good, wrong), data);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("not by the trusted key"), std::string::npos) << r.error();

        r = check(with_line(good, 2, line_of(good, 2) + " edited"), data);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "the signature's trusted comment has been altered");
    }
}

TEST_F(Minisign, SignatureFieldTakesTheFileOrItsBase64) {
    const std::string text = trusted->sign(data, false);
    for (const std::string& field : {text, b64(text)}) {
        auto sig = mini::parse_signature_field(field);
        ASSERT_TRUE(sig) << sig.error();
        EXPECT_TRUE(mini::verify(key(), *sig, bytes_of(data)));
    }
    EXPECT_FALSE(mini::parse_signature_field("not a signature"));
    EXPECT_FALSE(mini::parse_signature_text(with_line(text, 1, "RWQ=")));
    EXPECT_FALSE(mini::parse_signature_text(with_line(text, 2, "comment: x")));
    EXPECT_FALSE(mini::parse_signature_text(line_of(text, 0) + "\n" + line_of(text, 1) + "\n"));
}

TEST_F(Minisign, PublicKeyForms) {
    auto from_text = mini::parse_public_key_text(trusted->pubkey_text());
    ASSERT_TRUE(from_text);
    auto from_b64 = mini::parse_public_key_base64(trusted->pubkey_base64());
    ASSERT_TRUE(from_b64);
    auto from_line = mini::parse_public_key_base64(line_of(trusted->pubkey_text(), 1));
    ASSERT_TRUE(from_line);
    EXPECT_EQ(from_b64->key, from_text->key);
    EXPECT_EQ(from_line->key_id, from_text->key_id);
    // The id in the comment line is the one minisign printed.
    EXPECT_NE(trusted->pubkey_text().find(mini::key_id_text(from_text->key_id)), std::string::npos);
    // minisign prints the number without leading zeros; a random key has one
    // now and then.
    EXPECT_EQ(mini::key_id_text({0x21, 0x43, 0x65, 0x07, 0, 0, 0, 0}), "7654321");
    EXPECT_EQ(mini::key_id_text({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}),
              "123456789ABCDEF");
    EXPECT_EQ(mini::key_id_text({}), "0");

    EXPECT_FALSE(mini::parse_public_key_base64(""));
    EXPECT_FALSE(mini::parse_public_key_base64("!!!"));
    EXPECT_FALSE(mini::parse_public_key_base64(b64("untrusted comment: x\nRWQ=\n")));
}

TEST(MinisignConfig, CompiledInKeyIsAValidPublicKey) {
    const auto b64 = kiv::manifest::build_context().updater.pubkey;
    EXPECT_EQ(b64.size(), 152u);
    EXPECT_TRUE(mini::parse_public_key_base64(b64));
}

} // namespace
