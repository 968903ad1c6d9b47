#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kiv::shell::plugins::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class Algorithm {
    Legacy,    // "Ed": the signature covers the file itself
    Prehashed, // "ED": the signature covers the file's BLAKE2b-512 digest
};

struct Signature {
    Algorithm algorithm = Algorithm::Prehashed;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key as the configuration holds it: the base64 of the public key file's text (an
// untrusted comment line, then the key line). The bare key line, as `minisign -P` takes
// it, is accepted too.
std::expected<PublicKey, std::string> parse_public_key_base64(std::string_view b64);
// The public key file's text itself.
std::expected<PublicKey, std::string> parse_public_key_text(std::string_view text);

// A signature file's four lines. Update manifests often carry the file base64-encoded;
// parse_signature_field takes either form.
std::expected<Signature, std::string> parse_signature_text(std::string_view text);
std::expected<Signature, std::string> parse_signature_field(std::string_view field);

// Succeeds only when the signature was made by key over data and its trusted comment is
// the one that was signed.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig,
                                        std::span<const std::uint8_t> data);

// The key id as minisign prints it (sixteen upper-case hex digits).
std::string key_id_text(const KeyId& id);

} // namespace kiv::shell::plugins::minisign
