/*
 * Reads minisign public keys and signature files, and checks data against them with libsodium.
 * Parsing turns text into PublicKey and Signature values. verify then checks, in order, that the
 * signature's key id is the trusted key's, that the signature covers the data (or its BLAKE2b hash
 * for the prehashed form), and that the global signature covers the signature bytes followed by
 * the trusted comment. Each failure comes back as a sentence for the user.
 */
#include "shell/plugins/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

#include "base/base64.hpp"
#include "base/split.hpp"

namespace kiv::shell::plugins::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // The static is initialised on the first call only, so sodium_init runs once and its result is
    // reused.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Splits text into lines, dropping a carriage return before each line feed so files that
// went through a Windows editor still read.
std::vector<std::string_view> lines_of(std::string_view text) {
    // Example: "a\r\nb\n" splits into "a\r", "b" and ""; the empty last piece is dropped and the
    // carriage return trimmed, leaving "a" and "b".
    auto lines = base::split(text, '\n');
    if (lines.back().empty()) // the text's closing line feed, or no text at all
        lines.pop_back();
    for (auto& line : lines)
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    return lines;
}

std::expected<PublicKey, std::string> parse_key_line(std::string_view line) {
    // The decoded line must be exactly 42 bytes: two algorithm bytes, then the key id from byte 2
    // and the key from byte 10.
    auto bytes = base::base64_decode(line);
    if (!bytes || bytes->size() != 42)
        return std::unexpected("the public key is not a minisign key line");
    // Keys accept only the Ed tag; signatures may also carry ED.
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::unexpected("the public key is not an Ed25519 minisign key");
    PublicKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, key.key_id.size());
    std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
    return key;
}

} // namespace

std::string key_id_text(const KeyId& id) {
    // minisign shows the id as a little-endian 64-bit number in hexadecimal
    // without leading zeros, so the id in our messages reads as the one it printed.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are read from last to first, so the stored little-endian id prints its most
    // significant digit first; e.g. bytes 34 12 followed by zeros print as "1234" once the leading
    // zeros are cut.
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        out += digits[*it >> 4];
        out += digits[*it & 0xF];
    }
    const auto first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

std::expected<PublicKey, std::string> parse_public_key_text(std::string_view text) {
    auto lines = lines_of(text);
    // The key sits on the second line, and the first must start with the untrusted comment prefix;
    // any lines after the second are ignored.
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
        return std::unexpected("the public key text lacks its comment line and key line");
    return parse_key_line(lines[1]);
}

std::expected<PublicKey, std::string> parse_public_key_base64(std::string_view b64) {
    if (b64.empty())
        return std::unexpected("no update-verification public key is configured");
    // A configured value may be the bare key line or the base64 of the whole key file. The bare
    // line is tried first, and only when that fails is the value decoded as file text.
    if (auto key = parse_key_line(b64))
        return key;
    auto text = base::base64_decode(b64);
    if (!text)
        return std::unexpected("the public key is not valid base64");
    return parse_public_key_text(*text);
}

std::expected<Signature, std::string> parse_signature_text(std::string_view text) {
    auto lines = lines_of(text);
    // The file has four lines: untrusted comment, signature, trusted comment, and the global
    // signature over the signature and that comment.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return std::unexpected("the signature is not a minisign signature file");
    auto sig = base::base64_decode(lines[1]);
    // The decoded signature line must be 74 bytes: the algorithm tag, then the key id from byte 2
    // and the signature from byte 10.
    if (!sig || sig->size() != 74)
        return std::unexpected("the signature line is malformed");
    Signature out;
    // Ed signs the data itself and ED signs its hash; only the case of the second byte tells them
    // apart.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        out.algorithm = Algorithm::Legacy;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
        out.algorithm = Algorithm::Prehashed;
    else
        return std::unexpected("the signature uses an unknown algorithm");
    std::memcpy(out.key_id.data(), sig->data() + 2, out.key_id.size());
    std::memcpy(out.signature.data(), sig->data() + 10, out.signature.size());
    // The trusted comment is what follows the prefix; the single space after the colon belongs to
    // the prefix.
    out.trusted_comment = lines[2].substr(kTrusted.size());
    auto global = base::base64_decode(lines[3]);
    if (!global || global->size() != 64)
        return std::unexpected("the trusted comment's signature line is malformed");
    std::memcpy(out.global_signature.data(), global->data(), out.global_signature.size());
    return out;
}

std::expected<Signature, std::string> parse_signature_field(std::string_view field) {
    if (field.starts_with(kUntrusted))
        return parse_signature_text(field);
    // Text that starts with the untrusted comment prefix is read as it stands. Anything else is
    // taken as base64 of a signature file, with carriage return, line feed and space given to the
    // decoder as its second argument.
    auto text = base::base64_decode(field, "\r\n ");
    if (!text)
        return std::unexpected("the signature is neither a minisign signature nor its base64");
    return parse_signature_text(*text);
}

std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig,
                                        std::span<const std::uint8_t> data) {
    if (!sodium_ready())
        return std::unexpected("the signature library could not start");
    // The key id is compared before any cryptography, so a signature from another key gets a
    // message naming both ids instead of a bare mismatch.
    if (sig.key_id != key.key_id)
        return std::unexpected("the signature was made by key " + key_id_text(sig.key_id) +
                               ", not by the trusted key " + key_id_text(key.key_id));

    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    const std::uint8_t* message = data.data();
    std::size_t message_len = data.size();
    // For the prehashed form the signed message is the unkeyed BLAKE2b digest of the data at its
    // largest length, not the data itself.
    if (sig.algorithm == Algorithm::Prehashed) {
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        message = digest.data();
        message_len = digest.size();
    }
    if (crypto_sign_verify_detached(sig.signature.data(), message, message_len, key.key.data()) !=
        0)
        return std::unexpected("the signature does not match the file");

    // The global message is built as signature bytes then comment bytes, so an edited comment
    // fails here even when the data's own signature matched.
    std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0)
        return std::unexpected("the signature's trusted comment has been altered");
    return {};
}

} // namespace kiv::shell::plugins::minisign
