// The program folder as the build made it from the picture list: every
// listed picture is there, readable, of its listed size and not one flat
// colour; the dwell click's sounds are short, audible WAV files.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Joined by append: GCC 12 warns wrongly on chains of string + literal.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

struct Listed {
    std::string file;
    int w, h;
    bool flat;  // one colour by design (the empty countdown)
};

// The files the list names, with their sizes.
std::vector<Listed> ReadList() {
    std::vector<Listed> out;
    std::ifstream list(KELVA_PICTURE_LIST);
    std::string line;
    const std::string_view res = KELVA_PROGRAM_DIR "/res/";
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string kind, id;
        in >> kind;
        if (kind == "button" || kind == "reading") {
            for (int i = 0; i < 5; ++i) {
                in >> id;
                if (id != "0") out.push_back({Join({res, "bitmap_", id, ".png"}), 46, 65, false});
            }
        } else if (kind == "group" || kind == "face") {
            int w = 0, h = 0;
            in >> id >> w >> h;
            out.push_back({Join({res, "bitmap_", id, ".png"}), w, h, false});
        } else if (kind == "icon") {
            int size = 0;
            in >> id >> size;
            out.push_back({Join({res, "icon_", id, ".png"}), size, size, false});
        } else if (kind == "countdown") {
            std::string digit;
            in >> id >> digit;
            out.push_back({Join({res, "bitmap_", id, ".png"}), 32, 32, digit == "-"});
        } else if (kind == "animation") {
            int size = 0, frames = 0;
            in >> id >> size >> frames;
            out.push_back({Join({res, "animation_", id, ".png"}), size * frames, size, false});
        } else if (kind == "key") {
            std::string path;
            int w = 0, h = 0;
            in >> path >> w >> h;
            out.push_back({Join({KELVA_PROGRAM_DIR "/Button/", path}), w, h, false});
        } else {
            ADD_FAILURE() << "unknown line: " << line;
        }
    }
    return out;
}

TEST(ArtDataTest, EveryListedPictureIsThereAtItsSizeAndShowsSomething) {
    std::vector<Listed> listed = ReadList();
    ASSERT_GT(listed.size(), 400u);
    for (const Listed& p : listed) {
        GError* error = nullptr;
        GdkPixbuf* pb = gdk_pixbuf_new_from_file(p.file.c_str(), &error);
        if (!pb) {
            ADD_FAILURE() << p.file << ": " << (error ? error->message : "unreadable");
            g_clear_error(&error);
            continue;
        }
        EXPECT_EQ(gdk_pixbuf_get_width(pb), p.w) << p.file;
        EXPECT_EQ(gdk_pixbuf_get_height(pb), p.h) << p.file;
        std::set<uint32_t> colours;
        int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
        const guchar* px = gdk_pixbuf_read_pixels(pb);
        for (int y = 0; y < gdk_pixbuf_get_height(pb) && colours.size() < 3; ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(pb); ++x) {
                const guchar* c = px + y * stride + x * channels;
                colours.insert(c[0] << 24 | c[1] << 16 | c[2] << 8 | (channels == 4 ? c[3] : 255));
            }
        if (p.flat)
            EXPECT_EQ(colours.size(), 1u) << p.file;
        else
            EXPECT_GE(colours.size(), 3u) << p.file;
        g_object_unref(pb);
    }
}

TEST(ArtDataTest, DwellClickSoundsAreShortAudibleWaves) {
    for (const char* name :
         {"click.wav", "count_down03.wav", "count_down10.wav", "count_down.wav"}) {
        SCOPED_TRACE(name);
        std::ifstream f(Join({KELVA_PROGRAM_DIR "/WAVE/", name}), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        auto u32 = [&](size_t at) {
            return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                   uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
        };
        uint32_t rate = u32(24), data = u32(40);
        EXPECT_EQ(data + 44, bytes.size());
        double seconds = data / 2.0 / rate;
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 0.5);
        int peak = 0;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak,
                            std::abs(int(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8))));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
    }
}

}  // namespace
