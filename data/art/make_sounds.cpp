// Writes the dwell click's sounds into a folder as short synthesised
// tones (22,050 Hz, 16-bit mono WAV): "click.wav", a sharp click, and the
// countdown beeps "count_down03.wav" (the last three seconds),
// "count_down10.wav" and "count_down.wav" (lower, for longer waits).
//
// Usage: make_sounds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Tone {
    const char* file;
    double hz;       // the pitch
    double seconds;  // the length
    double decay;    // how fast it dies away (per second); 0 holds it
};

// A sine with a 5 ms fade at both ends, so that it neither clicks on nor off.
std::vector<int16_t> Render(const Tone& t) {
    size_t n = static_cast<size_t>(t.seconds * kRate);
    size_t fade = kRate / 200;
    std::vector<int16_t> pcm(n);
    for (size_t i = 0; i < n; ++i) {
        double time = static_cast<double>(i) / kRate;
        double env = std::exp(-t.decay * time);
        if (i < fade) env *= static_cast<double>(i) / fade;
        if (n - i <= fade) env *= static_cast<double>(n - i) / fade;
        double v = std::sin(2 * M_PI * t.hz * time) + 0.3 * std::sin(4 * M_PI * t.hz * time);
        pcm[i] = static_cast<int16_t>(std::lround(0.5 * 32767 / 1.3 * env * v));
    }
    return pcm;
}

bool Write(const std::filesystem::path& path, const std::vector<int16_t>& pcm) {
    auto le = [](std::ofstream& f, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4);
    le(f, 36 + data, 4);
    f.write("WAVEfmt ", 8);
    le(f, 16, 4);
    le(f, 1, 2);  // PCM
    le(f, 1, 2);  // mono
    le(f, kRate, 4);
    le(f, kRate * 2, 4);
    le(f, 2, 2);
    le(f, 16, 2);
    f.write("data", 4);
    le(f, data, 4);
    for (int16_t s : pcm) le(f, static_cast<uint16_t>(s), 2);
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <folder>\n");
        return 2;
    }
    const Tone tones[] = {
        {"click.wav", 1760, 0.06, 60},
        {"count_down03.wav", 880, 0.15, 8},
        {"count_down10.wav", 660, 0.15, 8},
        {"count_down.wav", 523, 0.15, 8},
    };
    std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const Tone& t : tones) {
        if (!Write(folder / t.file, Render(t))) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", (folder / t.file).c_str());
            return 1;
        }
    }
    return 0;
}
