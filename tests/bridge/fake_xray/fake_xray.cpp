// A stand-in for Xray in tests: takes `run -c <file>`, reads the SOCKS inbound from that
// configuration and becomes microsocks listening there, so ending this process ends the
// proxy. Each start is appended to $KIV_FAKE_XRAY_LOG as one JSON line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "run") != 0 || std::strcmp(argv[2], "-c") != 0) {
        std::fprintf(stderr, "usage: %s run -c <config.json>\n", argv[0]);
        return 2;
    }
    nlohmann::json config;
    try {
        std::ifstream in(argv[3]);
        config = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake xray: can't read %s: %s\n", argv[3], e.what());
        return 3;
    }
    const auto& inbound = config.at("inbounds").at(0);
    const std::string listen = inbound.at("listen").get<std::string>();
    const std::string port = std::to_string(inbound.at("port").get<int>());

    if (const char* log = std::getenv("KIV_FAKE_XRAY_LOG")) {
        nlohmann::json line = {
            {"program", argv[0]},
            {"config", argv[3]},
            {"pid", getpid()},
            {"id", config.at("outbounds")
                       .at(0)
                       .at("settings")
                       .at("vnext")
                       .at(0)
                       .at("users")
                       .at(0)
                       .at("id")},
        };
        std::string text = line.dump() + "\n";
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] auto n = write(fd, text.data(), text.size());
            close(fd);
        }
    }
    execlp("microsocks", "microsocks", "-i", listen.c_str(), "-p", port.c_str(),
           static_cast<char*>(nullptr));
    std::perror("fake xray: microsocks");
    return 127;
}
