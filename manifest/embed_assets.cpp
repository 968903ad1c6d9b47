// Build tool: compresses every file of the built interface with Brotli and writes the
// asset table as C++ source. An absent folder gives an empty table, so the native side
// builds (and its unit tests run) without the interface.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so its bytes pass through unchanged.
static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

static std::string compress(const std::string& raw) {
    // Asks the encoder for its worst-case output size; a zero bound falls back to the input size
    // plus 1024 bytes.
    size_t out_size = BrotliEncoderMaxCompressedSize(raw.size());
    if (out_size == 0)
        out_size = raw.size() + 1024;
    std::string out(out_size, '\0');
    // Uses maximum quality, which is slowest, at build time only. out_size goes in as the buffer's
    // capacity and comes back as the bytes written, hence the resize below.
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               raw.size(), reinterpret_cast<const uint8_t*>(raw.data()), &out_size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        std::cerr << "brotli compression failed\n";
        std::exit(1);
    }
    out.resize(out_size);
    return out;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kiv_embed <dist folder> <out.cpp>\n";
        return 2;
    }
    fs::path root = argv[1];
    std::vector<fs::path> files;
    if (fs::is_directory(root))
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files.push_back(e.path());
    // Sorting keeps the generated text identical from run to run, which the unchanged-output check
    // at the end relies on.
    std::sort(files.begin(), files.end());

    std::ostringstream out;
    out << "#include \"manifest/assets.hpp\"\n\nnamespace kiv::manifest {\nnamespace {\n";
    for (size_t i = 0; i < files.size(); ++i) {
        std::string packed = compress(read_file(files[i]));
        // Each file becomes an array asset_<i> of decimal byte values, 24 to a line.
        out << "const unsigned char asset_" << i << "[] = {";
        for (size_t b = 0; b < packed.size(); ++b) {
            if (b % 24 == 0)
                out << "\n";
            out << static_cast<unsigned>(static_cast<unsigned char>(packed[b])) << ",";
        }
        // The trailing 0 keeps the array non-empty even when the compressed output is empty. The
        // table below gives packed.size() as the length, so the 0 is not part of the asset.
        out << "0};\n";
    }
    out << "} // namespace\n\nconst std::vector<Asset>& interface_assets() {\n"
           "    static const std::vector<Asset> table = {\n";
    // A second pass reads and compresses each file again for its sizes. Index i still names the
    // right array because files is unchanged. The key is the path relative to root with forward
    // slashes and a leading "/": dist/assets/app.js becomes "/assets/app.js".
    for (size_t i = 0; i < files.size(); ++i) {
        std::string key = "/" + fs::relative(files[i], root).generic_string();
        std::string raw = read_file(files[i]);
        std::string packed = compress(raw);
        out << "        {\"" << key << "\", {reinterpret_cast<const char*>(asset_" << i << "), "
            << packed.size() << "}, " << raw.size() << "},\n";
    }
    out << "    };\n    return table;\n}\n\n} // namespace kiv::manifest\n";

    std::string text = out.str();
    // Identical output is not rewritten, so the file's timestamp stays and the build does not
    // recompile it.
    if (fs::exists(argv[2]) && read_file(argv[2]) == text)
        return 0;
    std::ofstream(argv[2], std::ios::binary) << text;
    return 0;
}
