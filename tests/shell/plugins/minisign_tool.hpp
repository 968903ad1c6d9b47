/*
 * Test helpers that make real minisign key pairs and signatures by running the minisign command,
 * and that let tests tamper with single lines of the result. TempDir creates a unique folder with
 * mkdtemp and removes it, with everything in it, when destroyed. MinisignKeys generates its pair
 * in its folder at construction. Each later sign call writes the data to a new numbered file, runs
 * minisign on it and reads back the .minisig file beside it. read_file, write_file, with_line and
 * line_of move text between files and single lines.
 */
#pragma once

// Key pairs and signatures made by Debian's minisign tool, so the verifier is checked
// against the real format rather than against itself.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sodium.h>

namespace kiv::test {

class TempDir {
  public:
    // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable and end in
    // exactly those six characters. A failure throws rather than leaving an empty path.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kiv-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing, for example when the folder
        // is already gone.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Copies are deleted so that only one object owns the folder and removes it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// Reads the whole file as bytes. A file that can't be opened yields an empty string rather than an
// error.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& data) {
    // trunc makes a shorter rewrite leave no tail of the earlier content.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

// Replaces line n (0-based) of a text.
inline std::string with_line(const std::string& text, int n, const std::string& line) {
    // Every output line ends in "\n", even when the input's last line had none. An n past the last
    // line changes nothing. For example, with_line("a\nb\nc", 1, "X") gives "a\nX\nc\n".
    std::istringstream in(text);
    std::string out, l;
    for (int i = 0; std::getline(in, l); ++i)
        out += (i == n ? line : l) + "\n";
    return out;
}

// Returns line n (0-based) without its newline, or an empty string when the text has fewer lines.
inline std::string line_of(const std::string& text, int n) {
    std::istringstream in(text);
    std::string l;
    for (int i = 0; std::getline(in, l); ++i)
        if (i == n)
            return l;
    return {};
}

inline void run_or_throw(const std::string& command) {
    // Output is discarded. Any non-zero status throws with the command text, including minisign
    // failing or not being found.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// The paths come from mkdtemp and our own names, so single quotes are enough.
inline std::string sh_quote(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

class MinisignKeys {
  public:
    explicit MinisignKeys(std::filesystem::path dir) : m_dir(std::move(dir)) {
        std::filesystem::create_directories(m_dir);
        // -G generates a pair, -f overwrites an existing one and -W leaves the secret key without
        // a password, so later signing never prompts.
        run_or_throw("minisign -G -f -W -p " + sh_quote(pub()) + " -s " + sh_quote(sec()));
    }
    std::filesystem::path pub() const { return m_dir / "key.pub"; }
    std::filesystem::path sec() const { return m_dir / "key.sec"; }
    std::string pubkey_text() const { return read_file(pub()); }
    // The configuration's form: the base64 of the public key file's text.
    std::string pubkey_base64() const {
        const std::string text = pubkey_text();
        std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL),
                        '\0');
        sodium_bin2base64(out.data(), out.size(),
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        // The encoded length counts the terminating NUL that sodium_bin2base64 writes, so one byte
        // is dropped to leave only the base64 text.
        out.resize(out.size() - 1);
        return out;
    }
    // The signature file's text for data.
    std::string sign(const std::string& data, bool legacy) const {
        // The counter gives each signed payload its own file, so earlier ones aren't overwritten.
        // It is mutable so that sign can stay const.
        const auto file = m_dir / ("data-" + std::to_string(m_count++));
        write_file(file, data);
        sign_file(file, legacy);
        return read_file(file.string() + ".minisig");
    }
    void sign_file(const std::filesystem::path& file, bool legacy) const {
        // -l asks minisign for the legacy format instead of the prehashed one. -x names the output
        // file that sign reads back. -t sets the trusted comment.
        run_or_throw("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + sh_quote(sec()) +
                     " -m " + sh_quote(file) + " -x " + sh_quote(file.string() + ".minisig") +
                     " -t 'kiv test package'");
    }

  private:
    std::filesystem::path m_dir;
    mutable int m_count = 0;
};

} // namespace kiv::test
