/*
 * Parses a URL string into a Url record by walking the WHATWG URL Standard's state machine, and
 * serialises a record back with href. parse first cleans the input with prepare_input, then reads
 * it byte by byte through the State values. Each state collects pieces in a shared buffer and
 * writes them into a Record, whose path is a list of segments so that dot segments can pop
 * entries. A relative input reads the base's fields, and its path split by split_path; finish
 * joins the segments back into one string. Each validation failure returns at once with a short
 * error text.
 */
#include "url/url.hpp"

#include "base/split.hpp"
#include "base/try.hpp"
#include "url/encoding.hpp"
#include "url/host.hpp"

#include <charconv>
#include <vector>

namespace kiv::url {

namespace {

// One value per parser state. The loop in parse reads one byte per turn in the current state, and
// a state can hand the same byte to the next state by stepping the pointer back.
enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// Marks the end of input. at() returns it past the last byte, and since real bytes come back as 0
// to 255 it never equals a byte.
constexpr int kEof = -1;

bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// ASCII-only lowering: adding 32 maps 'A' (65) to 'a' (97). Bytes outside A-Z, including UTF-8
// bytes, pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// ASCII case-insensitive equality, so "%2E" and "%2e" both match the dot spellings below.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Ports that are dropped when written explicitly. Schemes not listed here have no default, so the
// port state keeps any port they give.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

// A literal dot, or its percent-encoded form in either case.
bool is_single_dot(std::string_view s) {
    return s == "." || iequals(s, "%2e");
}

// Every spelling of ".." in which each dot is literal or written as %2e in either case: four
// forms, not counting case.
bool is_double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Two bytes, a letter then ':' or '|', e.g. "C|". The normalised form below accepts only ':'.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// True when s begins with a drive letter that is either the whole string or followed by '/', '\\',
// '?' or '#': "c:/x" qualifies, "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
           (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Splits a serialised non-opaque path back into its segments.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> segments;
    // The early return also keeps substr(1) from being called on an empty view, where it would
    // throw.
    if (path.empty()) {
        return segments;
    }
    // Drops the leading '/' of the serialised form and splits the rest on '/', so "/a/b" yields
    // "a" and "b".
    for (std::string_view segment : base::split(path.substr(1), '/')) {
        segments.emplace_back(segment);
    }
    return segments;
}

// The URL record while it is being parsed: the path as a list of segments.
struct Record {
    std::string scheme;
    // Kept in step with scheme by set_scheme, so the scheme must be assigned only through it.
    bool is_special = false;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;
    // Holds the whole path when opaque_path is set; path is then unused, and finish emits this
    // string as it stands.
    std::string opaque;
    bool opaque_path = false;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // The parser asks at nearly every code point, so the answer is kept.
    bool special() const { return is_special; }

    void set_scheme(std::string value) {
        scheme = std::move(value);
        is_special = is_special_scheme(scheme);
    }

    void shorten_path() {
        if (scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
            return;
        }
        if (!path.empty()) {
            path.pop_back();
        }
    }

    // Callable only on an rvalue, since it moves the fields out. Each segment is written as '/'
    // plus its text, so ["a", ""] becomes "/a/" and no segments give an empty path.
    Url finish() && {
        Url url;
        url.scheme = std::move(scheme);
        url.username = std::move(username);
        url.password = std::move(password);
        url.host = std::move(host);
        url.port = port;
        url.opaque_path = opaque_path;
        if (opaque_path) {
            url.path = std::move(opaque);
        } else {
            // Exact length: one slash per segment plus the segment's bytes, so the string
            // allocates once.
            std::size_t size = 0;
            for (const auto& segment : path) {
                size += segment.size() + 1;
            }
            url.path.reserve(size);
            for (const auto& segment : path) {
                url.path += '/';
                url.path += segment;
            }
        }
        url.query = std::move(query);
        url.fragment = std::move(fragment);
        return url;
    }
};

// Ill-formed UTF-8 replaced, leading and trailing C0 controls and spaces trimmed, tabs
// and newlines removed.
std::string prepare_input(std::string_view raw) {
    const std::string scrubbed = scrub_utf8(raw);
    std::string_view view = scrubbed;
    // Every byte up to 0x20 is a C0 control or a space. The unsigned cast keeps UTF-8 bytes (0x80
    // and up) from being trimmed as negative chars.
    while (!view.empty() && static_cast<unsigned char>(view.front()) <= 0x20) {
        view.remove_prefix(1);
    }
    while (!view.empty() && static_cast<unsigned char>(view.back()) <= 0x20) {
        view.remove_suffix(1);
    }
    // Fast path: with no tab or newline present, the trimmed view is copied once and the byte loop
    // is skipped.
    if (view.find_first_of("\t\n\r") == std::string_view::npos) {
        return std::string(view);
    }
    std::string out;
    out.reserve(view.size());
    for (char c : view) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// Wraps an error text in the unexpected form that parse returns.
std::unexpected<std::string> failure(std::string_view text) {
    return std::unexpected(std::string(text));
}

} // namespace

// Recomputed from the scheme on each call; unlike Record, Url has no cached flag.
bool Url::special() const {
    return is_special_scheme(scheme);
}

// Writes the scheme and ':'. Only when a host exists does it add '//', then credentials, host and
// port, so a URL without a host never shows a username, password or port. The reserve is only an
// estimate, with 16 bytes for separators and a port.
std::string Url::href() const {
    std::string out;
    out.reserve(scheme.size() + path.size() + 16 + (host ? host->size() : 0) +
                (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0));
    out += scheme;
    out += ':';
    if (host) {
        out += "//";
        // The '@' appears only when the username or password is non-empty; an empty username with
        // password "pw" gives ":pw@".
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out += ':';
                out += password;
            }
            out += '@';
        }
        out += *host;
        if (port) {
            // A uint16_t has at most five digits, so eight bytes are enough for to_chars.
            char buf[8];
            const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *port);
            out += ':';
            out.append(buf, end);
        }
    } else if (!opaque_path && path.starts_with("//")) {
        // Without a host, a path whose first segment is empty would read back as an
        // authority; "/." keeps it a path.
        out += "/.";
    }
    out += path;
    if (query) {
        out += '?';
        out += *query;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

// Runs the state machine over the prepared input. When base is given, it supplies scheme,
// credentials, host, port, path and query to relative inputs; it is only read, never changed.
std::expected<Url, std::string> parse(std::string_view raw_input, const Url* base) {
    const std::string input = prepare_input(raw_input);
    const std::size_t n = input.size();

    // Split once up front, because the relative and file states copy or inspect the base path as
    // segments. An opaque base path is never split, since only a fragment can be resolved against
    // it.
    std::vector<std::string> base_path;
    if (base && !base->opaque_path) {
        base_path = split_path(base->path);
    }

    Record url;
    State state = State::scheme_start;
    std::string buffer;
    // Set by the first '@' of the authority. A later '@' means the text before it was also
    // userinfo, so that text is prefixed with %40.
    bool at_sign_seen = false;
    // Between '[' and ']', a ':' belongs to an IPv6 literal and does not start the port.
    bool inside_brackets = false;
    // Set by the first ':' of the userinfo across every '@' round; later colons are encoded into
    // the password.
    bool password_token_seen = false;

    const auto end = static_cast<std::ptrdiff_t>(n);
    // The unsigned char cast returns bytes as 0 to 255, so a byte such as 0xFF cannot equal kEof.
    auto at = [&](std::ptrdiff_t i) -> int {
        return i < end ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : kEof;
    };
    auto rest = [&](std::ptrdiff_t i) {
        return std::string_view(input).substr(static_cast<std::size_t>(i));
    };

    // The pointer runs one past the end to feed the end-of-input code point; `--pointer`
    // before a state change means "process c again in the new state".
    for (std::ptrdiff_t pointer = 0;; ++pointer) {
        const int c = at(pointer);
        switch (state) {
        case State::scheme_start:
            // A scheme must start with a letter. Otherwise the same byte is re-read in no_scheme
            // as the start of a relative input.
            if (is_alpha(c)) {
                buffer += lower(static_cast<char>(c));
                state = State::scheme;
            } else {
                state = State::no_scheme;
                --pointer;
            }
            break;

        case State::scheme:
            if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer += lower(static_cast<char>(c));
            } else if (c == ':') {
                // Moving the buffer out and clearing it leaves it empty and reusable by the next
                // state.
                url.set_scheme(std::move(buffer));
                buffer.clear();
                if (url.scheme == "file") {
                    state = State::file;
                } else if (url.special() && base && base->scheme == url.scheme) {
                    state = State::special_relative_or_authority;
                } else if (url.special()) {
                    state = State::special_authority_slashes;
                } else if (at(pointer + 1) == '/') {
                    state = State::path_or_authority;
                    ++pointer;
                } else {
                    // Anything else after a non-special scheme, as in "mailto:a@b", is an opaque
                    // path kept as one string.
                    url.opaque_path = true;
                    state = State::opaque_path;
                }
            } else {
                buffer.clear();
                state = State::no_scheme;
                // No ':' ended the scheme, so it was not one. Setting the pointer to -1 lets the
                // loop's ++pointer restart from byte 0 in no_scheme, also when the input ended.
                pointer = -1;
            }
            break;

        case State::no_scheme:
            if (!base) {
                return failure("relative URL without a base");
            }
            // Against an opaque base, only a fragment-only input such as "#x" resolves. It keeps
            // the base's path and query and starts a new fragment.
            if (base->opaque_path && c != '#') {
                return failure("relative URL against a base with an opaque path");
            }
            if (base->opaque_path) {
                url.set_scheme(base->scheme);
                url.opaque_path = true;
                url.opaque = base->path;
                url.query = base->query;
                url.fragment = "";
                state = State::fragment;
            } else if (base->scheme == "file") {
                state = State::file;
                --pointer;
            } else {
                state = State::relative;
                --pointer;
            }
            break;

        case State::special_relative_or_authority:
            // "//" after a matching special scheme starts an authority; ++pointer skips the second
            // slash.
            if (c == '/' && at(pointer + 1) == '/') {
                state = State::special_authority_ignore_slashes;
                ++pointer;
            } else {
                state = State::relative;
                --pointer;
            }
            break;

        case State::path_or_authority:
            if (c == '/') {
                state = State::authority;
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::relative:
            // A relative input takes the base's scheme. A leading '/' (or '\\' for special
            // schemes) goes to relative_slash; anything else copies the base's authority and path.
            url.set_scheme(base->scheme);
            if (c == '/' || (url.special() && c == '\\')) {
                state = State::relative_slash;
            } else {
                url.username = base->username;
                url.password = base->password;
                url.host = base->host;
                url.port = base->port;
                // For "x" against base path ["a","b"], shorten_path drops "b" and x is appended,
                // giving "/a/x". "?q" and "#f" keep the whole base path, and an empty input copies
                // everything, the base query included.
                url.path = base_path;
                url.query = base->query;
                if (c == '?') {
                    url.query = "";
                    state = State::query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    url.query.reset();
                    url.shorten_path();
                    state = State::path;
                    --pointer;
                }
            }
            break;

        case State::relative_slash:
            // "//" (either slash for special schemes) begins a new authority. A single slash keeps
            // the base's authority but restarts the path from the root.
            if (url.special() && (c == '/' || c == '\\')) {
                state = State::special_authority_ignore_slashes;
            } else if (c == '/') {
                state = State::authority;
            } else {
                url.username = base->username;
                url.password = base->password;
                url.host = base->host;
                url.port = base->port;
                state = State::path;
                --pointer;
            }
            break;

        case State::special_authority_slashes:
            if (c == '/' && at(pointer + 1) == '/') {
                state = State::special_authority_ignore_slashes;
                ++pointer;
            } else {
                state = State::special_authority_ignore_slashes;
                --pointer;
            }
            break;

        case State::special_authority_ignore_slashes:
            // A run of '/' and '\\' is skipped; the first other byte is re-read as the start of
            // the authority.
            if (c != '/' && c != '\\') {
                state = State::authority;
                --pointer;
            }
            break;

        case State::authority:
            // The text before the last '@' is userinfo. At each '@' the buffer is split at the
            // first ':' into username and password, percent-encoded. Text before a later '@' goes
            // on to the same field, prefixed with %40.
            if (c == '@') {
                if (at_sign_seen) {
                    buffer.insert(0, "%40");
                }
                at_sign_seen = true;
                for (char b : buffer) {
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_encoded(password_token_seen ? url.password : url.username,
                                   static_cast<unsigned char>(b), EncodeSet::userinfo);
                }
                buffer.clear();
            } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                       (url.special() && c == '\\')) {
                if (at_sign_seen && buffer.empty()) {
                    return failure("missing host");
                }
                // Rewinds so the host state re-reads the buffered text. For "a@b/" with the
                // pointer on '/', buffer "b" (size 1) moves the pointer back by 2, and the loop's
                // ++pointer lands on 'b'.
                pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::host;
            } else {
                buffer += static_cast<char>(c);
            }
            break;

        case State::host:
            // A ':' outside brackets ends the host and starts the port; an empty host before it
            // fails for every scheme.
            if (c == ':' && !inside_brackets) {
                if (buffer.empty()) {
                    return failure("missing host");
                }
                url.host = TRY(parse_host(buffer, !url.special()));
                buffer.clear();
                state = State::port;
            } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                       (url.special() && c == '\\')) {
                // Steps back so path_start sees the terminator. Special schemes need a non-empty
                // host; a non-special one passes even an empty buffer to parse_host.
                --pointer;
                if (url.special() && buffer.empty()) {
                    return failure("missing host");
                }
                url.host = TRY(parse_host(buffer, !url.special()));
                buffer.clear();
                state = State::path_start;
            } else {
                if (c == '[') {
                    inside_brackets = true;
                } else if (c == ']') {
                    inside_brackets = false;
                }
                buffer += static_cast<char>(c);
            }
            break;

        case State::port:
            if (is_digit(c)) {
                buffer += static_cast<char>(c);
            } else if (c == kEof || c == '/' || c == '?' || c == '#' ||
                       (url.special() && c == '\\')) {
                if (!buffer.empty()) {
                    // Checked after each digit, so a long digit string fails before it can
                    // overflow: "65536" fails on its last digit, while "080" gives 80.
                    unsigned long value = 0;
                    for (char d : buffer) {
                        value = value * 10 + (d - '0');
                        if (value > 65535) {
                            return failure("invalid port");
                        }
                    }
                    const auto port = static_cast<std::uint16_t>(value);
                    if (default_port(url.scheme) == port) {
                        url.port.reset();
                    } else {
                        url.port = port;
                    }
                    buffer.clear();
                }
                state = State::path_start;
                --pointer;
            } else {
                return failure("invalid port");
            }
            break;

        case State::file:
            url.set_scheme("file");
            url.host = "";
            if (c == '/' || c == '\\') {
                state = State::file_slash;
            } else if (base && base->scheme == "file") {
                url.host = base->host;
                url.path = base_path;
                url.query = base->query;
                if (c == '?') {
                    url.query = "";
                    state = State::query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::fragment;
                } else if (c != kEof) {
                    url.query.reset();
                    // "file:x" against a file base drops the base's last segment, but an input
                    // starting with a drive letter, such as "c:/x", discards the whole base path.
                    if (!starts_with_windows_drive_letter(rest(pointer))) {
                        url.shorten_path();
                    } else {
                        url.path.clear();
                    }
                    state = State::path;
                    --pointer;
                }
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::file_slash:
            if (c == '/' || c == '\\') {
                state = State::file_host;
            } else {
                if (base && base->scheme == "file") {
                    // "file:/x" against a base on drive C: keeps that drive: "C:" is copied as the
                    // first segment unless the input names its own drive.
                    if (!starts_with_windows_drive_letter(rest(pointer)) && !base_path.empty() &&
                        is_normalized_windows_drive_letter(base_path[0])) {
                        url.path.push_back(base_path[0]);
                    }
                    url.host = base->host;
                }
                state = State::path;
                --pointer;
            }
            break;

        case State::file_host:
            if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (is_windows_drive_letter(buffer)) {
                    // The buffer is kept: it becomes the path's first segment.
                    state = State::path;
                } else if (buffer.empty()) {
                    url.host = "";
                    state = State::path_start;
                } else {
                    auto host = TRY(parse_host(buffer, !url.special()));
                    if (host == "localhost") {
                        host.clear();
                    }
                    url.host = std::move(host);
                    buffer.clear();
                    state = State::path_start;
                }
            } else {
                buffer += static_cast<char>(c);
            }
            break;

        case State::path_start:
            // Special URLs always get a path. A leading '/' or '\\' is consumed here, and any
            // other byte is re-read as the first byte of the path.
            if (url.special()) {
                state = State::path;
                if (c != '/' && c != '\\') {
                    --pointer;
                }
            } else if (c == '?') {
                url.query = "";
                state = State::query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::fragment;
            } else if (c != kEof) {
                state = State::path;
                if (c != '/') {
                    --pointer;
                }
            }
            break;

        case State::path: {
            const bool slash = c == '/' || (url.special() && c == '\\');
            if (c == kEof || slash || c == '?' || c == '#') {
                // ".." pops a segment. In a final position (end, '?' or '#') an empty segment is
                // added, so "/a/b/.." becomes "/a/" and "/a/..?q" becomes "/?q".
                if (is_double_dot(buffer)) {
                    url.shorten_path();
                    if (!slash) {
                        url.path.emplace_back();
                    }
                } else if (is_single_dot(buffer)) {
                    if (!slash) {
                        url.path.emplace_back();
                    }
                } else {
                    // Only the first segment of a file path is treated as a drive letter, and "C|"
                    // is rewritten to "C:".
                    if (url.scheme == "file" && url.path.empty() &&
                        is_windows_drive_letter(buffer)) {
                        buffer[1] = ':';
                    }
                    url.path.push_back(std::move(buffer));
                }
                buffer.clear();
                if (c == '?') {
                    url.query = "";
                    state = State::query;
                } else if (c == '#') {
                    url.fragment = "";
                    state = State::fragment;
                }
            } else {
                append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
            }
            break;
        }

        case State::opaque_path:
            if (c == '?') {
                url.query = "";
                state = State::query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::fragment;
            } else if (c == ' ') {
                // A space right before the query or fragment would be lost to trimming
                // when that part is later removed, so it is kept encoded.
                const int next = at(pointer + 1);
                url.opaque += next == '?' || next == '#' ? "%20" : " ";
            } else if (c != kEof) {
                // Other bytes are kept, percent-encoded according to the c0_control set.
                append_encoded(url.opaque, static_cast<unsigned char>(c), EncodeSet::c0_control);
            }
            break;

        case State::query:
            if (c == '#') {
                url.fragment = "";
                state = State::fragment;
            } else if (c != kEof) {
                // url.query was set to "" when this state was entered, so dereferencing it is
                // valid; special and non-special schemes encode with different sets.
                append_encoded(*url.query, static_cast<unsigned char>(c),
                               url.special() ? EncodeSet::special_query : EncodeSet::query);
            }
            break;

        case State::fragment:
            if (c != kEof) {
                // url.fragment was set to "" by every transition into this state.
                append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
            }
            break;
        }
        // Stops once the end-of-input turn has run. A state that stepped back at the end leaves
        // the pointer below end, so the end is fed again to the new state.
        if (pointer >= end) {
            break;
        }
    }
    return std::move(url).finish();
}

} // namespace kiv::url
