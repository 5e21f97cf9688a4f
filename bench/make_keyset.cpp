// Writes the benchmark key set: the surface (first field) of every entry of
// the IPA dictionary source CSV files, converted from EUC-JP to CP932, one
// key a line, files in name order. Usage: make_keyset <csv folder> <output>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Converts the whole text in one call. The result is false when the converter cannot be opened or
// when iconv stops at a byte sequence it cannot convert; the caller then gives up the run.
bool EucToCp932(const std::string& in, std::string& out) {
    iconv_t cd = iconv_open("CP932", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // An EUC-JP character takes at least as many bytes as its CP932 form, so this room is ample:
    // 10 bytes of input get 36.
    out.assign(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    // Cuts off the unused tail: with 216 bytes of room and 120 left over, 96 remain.
    out.resize(out.size() - dstLeft);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_keyset <csv folder> <output>\n";
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty range instead
    // of an exception, and the test below reports it.
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec))
        if (entry.path().extension() == ".csv") files.push_back(entry.path());
    if (ec || files.empty()) {
        std::cerr << "make_keyset: no CSV files in " << argv[1] << "\n";
        return 1;
    }
    // A directory lists its files in no set order. Sorting keeps the line number of each key the
    // same from run to run.
    std::sort(files.begin(), files.end());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    size_t keys = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string euc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        // Catches a file that did not open, which has the fail bit set without the end-of-file
        // bit.
        if (!in.good() && !in.eof()) {
            std::cerr << "make_keyset: cannot read " << file << "\n";
            return 1;
        }
        if (!EucToCp932(euc, text)) {
            std::cerr << "make_keyset: " << file << " is not EUC-JP\n";
            return 1;
        }
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            // Searching by bytes works because the second byte of a CP932 character is 0x40 or
            // higher, so it is neither a comma nor a line break. For "abc,1,2" the comma is at 3
            // and the end at 7, so "abc" is written. A comma at the line start, or none before its
            // end, writes nothing.
            size_t comma = text.find(',', pos);
            if (comma > pos && comma < end) {
                out.write(text.data() + pos, static_cast<std::streamsize>(comma - pos));
                out.put('\n');
                ++keys;
            }
            pos = end + 1;
        }
    }
    // Closing first flushes the last bytes, so the test below sees late write errors as well as a
    // failed open.
    out.close();
    if (!out) {
        std::cerr << "make_keyset: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "make_keyset: " << keys << " keys\n";
    return 0;
}
