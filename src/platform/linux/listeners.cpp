#include "platform/linux/listeners.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/split.hpp"

namespace kiv::platform {

namespace {

// The value in the tables' state column for a socket in the TCP listen state.
constexpr std::string_view kListen = "0A";

// Local addresses in the tables' own hexadecimal form (each 32-bit word in host order).
bool answers_loopback(std::string_view address) {
    return address == "0100007F" || address == "00000000" ||
           address == "00000000000000000000000000000000" ||
           address == "0000000000000000FFFF00000100007F";
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

} // namespace

bool loopback_port_free(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int on = 1;
    // SO_REUSEADDR lets the bind succeed while an old connection on the port lingers in TIME_WAIT,
    // so only a live socket makes the port count as taken.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr = loopback(port);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return free;
}

bool loopback_port_answers(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr = loopback(port);
    int rc;
    // connect is retried only when a signal interrupts it; any other failure, a refused connection
    // for one, means nothing answers.
    while ((rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) < 0 &&
           errno == EINTR) {
    }
    close(fd);
    return rc == 0;
}

std::vector<unsigned long> loopback_listener_inodes(std::string_view table, std::uint16_t port) {
    std::vector<unsigned long> out;
    const auto lines = base::split(table, '\n');
    // Split on runs of spaces, each row gives the local address at field 1 and the state at field
    // 3, with the inode at field 9. The local address is a hex address, a colon and a hex port
    // that must parse completely; 1F90 reads as 8080.
    for (auto line = std::next(lines.begin()); line != lines.end(); ++line) { // past the heading
        std::vector<std::string_view> fields;
        for (std::string_view field : base::split(*line, ' '))
            if (!field.empty()) // the columns are padded with runs of spaces
                fields.push_back(field);
        if (fields.size() < 10 || fields[3] != kListen)
            continue;
        std::string_view local = fields[1];
        std::size_t colon = local.find(':');
        if (colon == std::string_view::npos || !answers_loopback(local.substr(0, colon)))
            continue;
        unsigned port_here = 0;
        std::string_view hex = local.substr(colon + 1);
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), port_here, 16);
        if (ec != std::errc() || end != hex.data() + hex.size() || port_here != port)
            continue;
        unsigned long inode = 0;
        std::string_view node = fields[9];
        auto [iend, iec] = std::from_chars(node.data(), node.data() + node.size(), inode);
        if (iec == std::errc() && iend == node.data() + node.size())
            out.push_back(inode);
    }
    return out;
}

bool loopback_listeners_belong_to(long pid, std::uint16_t port) {
    std::vector<unsigned long> listeners;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        auto found = loopback_listener_inodes(read_text(table), port);
        listeners.insert(listeners.end(), found.begin(), found.end());
    }
    // With no loopback listener on the port there is nothing to own, so the answer is false.
    if (listeners.empty())
        return false;
    std::vector<unsigned long> ours;
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // If the fd folder can't be read, ec is set and the loop runs zero times, so ours stays empty
    // and any listener makes the result false.
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code link_ec;
        // Socket descriptors link to names of the form socket:[12345]; the digits between the
        // brackets are the inode compared with the tables.
        auto target = std::filesystem::read_symlink(entry.path(), link_ec).string();
        constexpr std::string_view prefix = "socket:[";
        if (link_ec || !target.starts_with(prefix) || !target.ends_with(']'))
            continue;
        unsigned long inode = 0;
        const char* first = target.data() + prefix.size();
        const char* last = target.data() + target.size() - 1;
        if (auto [end, num_ec] = std::from_chars(first, last, inode);
            num_ec == std::errc() && end == last)
            ours.push_back(inode);
    }
    // True only when every listener inode is among the process's sockets, so a single listener
    // held by another process gives false.
    return std::ranges::all_of(listeners, [&](unsigned long inode) {
        return std::ranges::find(ours, inode) != ours.end();
    });
}

} // namespace kiv::platform
