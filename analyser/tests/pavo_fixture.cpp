/*
 * Builds the data the analysis tests run on and carries out the steps they share.
 * SampleKernelFiles makes tables and words in memory, WriteKernelFiles puts them into a folder,
 * and from there a test either opens a Core directly with OpenKernelCore or takes the profile that
 * WriteKernelFolder adds. TextLattice and Analyse then work on the opened core. The lattice lives
 * in memory the core owns, and each new TextLattice call resets it, so only the latest lattice may
 * be used.
 */
#include "pavo_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pavo/kernel.h"
#include "pavo/unknown.h"
#include "pavo/vell_paths.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"

namespace kelva::pavo::testing {

// tmpfile gives a stream that is removed when closed, and the caller closes it. The rewind also
// matters because C requires repositioning between writing and reading on the same stream.
std::FILE* Stream(const std::string& bytes) {
    std::FILE* f = tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::string Sjis(const char8_t* utf8) {
    return kelva::platform::FromUtf8(reinterpret_cast<const char*>(utf8));
}

// An empty slot gives an empty result, the same as a key that is not found.
std::vector<IndexRecord> Lookup(Core& core, int slot, const std::string& key) {
    std::vector<IndexRecord> out;
    tp* h = dict_handle(core, slot);
    if (!h) return out;
    CoreScope scope(core);
    // Each record is decoded into a value here, so the returned vector does not depend on the
    // search results.
    for (trie_result* r = trie_search_da(h, key.c_str(), POINT); r; r = r->next)
        out.push_back(DecodeIndexRecord(static_cast<const unsigned char*>(r->value)));
    // The search links its results in the opposite of stored order, so they are turned round.
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace kelva::pavo::testing

namespace kelva::pavo::testing {

// UniformMatrix(3, 2, 1) gives "3 2", then two rows of "1 1 1". Since all rows are equal, one is
// built and appended rcSize times.
std::string UniformMatrix(int lcSize, int rcSize, int value) {
    std::string out = std::to_string(lcSize) + " " + std::to_string(rcSize) + "\n";
    std::string row;
    const std::string cell = std::to_string(value);
    for (int lc = 0; lc < lcSize; ++lc) {
        if (lc) row += ' ';
        row += cell;
    }
    row += "\n";
    for (int rc = 0; rc < rcSize; ++rc) out += row;
    return out;
}

KernelFiles SampleKernelFiles() {
    KernelFiles f;
    // The other tables refer to these names. NOUN PART in the cct below means lc 1 and rc 34, and
    // 34 is the rc of で while では has 35, so the cost of 40 touches only the first.
    f.symbols = Sjis(
        u8"# internal classes, parts of speech, connection codes\n"
        u8"[内部品詞]\nCOMMON_NOUN 1\nPROPER_NOUN 2\nVERB 3\nADJ 4\nADVERB 5\nSYMBOL 6\n"
        u8"ADJ_NOUN 8\nADJ_PREFIX 14\nADN_PREFIX 16\nSUFFIX 19\nPARTICLE 20\nCOUNTER 21\n"
        u8"ENDING 31\n"
        u8"[pos]\nP 55\nN 57\nPRON 69\nPLACE 73\nSAHEN 74\nSUF_PLACE 91\nCOUNTER 84\n"
        u8"SYM 95\nV_K5 109\nE_K5 110\nV_K5S 118\nE_K5S 119\nV_1 128\nE_1 129\n"
        u8"UNDEF 222\nNNUM 72\n"
        u8"[lc]\nNOUN 1\nPLACE 7\nNUM 10\n[rc]\nNOUN 1\nPART 34\n[sc]\nNONE 0\n");
    // The first column must be a name from the [pos] section and the second one from [内部品詞], so a
    // new part of speech needs an entry in both files.
    f.pos = Sjis(
        u8"P PARTICLE 助詞 格助詞 1 0 0 1\n"
        u8"N COMMON_NOUN 名詞 一般 0 1 0 1\n"
        u8"PRON COMMON_NOUN 名詞 代名詞 0 1 0 1\n"
        u8"PLACE PROPER_NOUN 名詞 地域 0 1 0 1\n"
        u8"SAHEN COMMON_NOUN 名詞 サ変接続 0 1 0 1\n"
        u8"SUF_PLACE SUFFIX 名詞 接尾地域 0 0 0 1\n"
        u8"COUNTER COUNTER 名詞 助数詞 0 0 0 1\n"
        u8"SYM SYMBOL 記号 一般 0 0 0 1\n"
        u8"V_K5 VERB 動詞 五段ガ行 0 1 0 1\n"
        u8"E_K5 ENDING 語尾 五段ガ行 1 0 0 1\n"
        u8"V_K5S VERB 動詞 五段カ促 0 1 0 1\n"
        u8"E_K5S ENDING 語尾 五段カ促 1 0 0 1\n"
        u8"V_1 VERB 動詞 一段 0 1 0 1\n"
        u8"E_1 ENDING 語尾 一段 1 0 0 1\n"
        u8"UNDEF COMMON_NOUN 未登録語 未登録語 0 1 0 1\n"
        u8"NNUM COMMON_NOUN 名詞 数 0 1 0 1\n");
    // The largest lc among the words is 127 (る) and the largest rc is 63 (行, 見, ぬ), so both fit
    // 128 by 65. A new word's codes must stay below these sizes.
    f.ctb = UniformMatrix(128, 65, 1);
    // The correction writes 1 into a cell that already holds 1, so it changes no connection. The
    // file still needs content, because an empty one is refused.
    f.sct = "# one cell corrected\n1 1 1\n";
    // で before a noun costs more than では before one.
    f.cct = "NOUN PART 40\n";
    f.ict = UniformMatrix(128, 65, 0);
    f.ics = "";
    // lc rc sc pos, as the code scheme gives them.
    auto w = [](const char8_t* key, int lc, int rc, int sc, int pos) {
        // The casts are needed because braces do not allow narrowing from int; codes must lie
        // between 0 and 255.
        return FixtureWord{Sjis(key),    uint8_t(lc), uint8_t(rc),   uint8_t(sc),
                           uint8_t(pos), 0,           std::string(), {}};
    };
    // Verbs are split into stem and ending, and the sc of the stem equals the lc of its ending: 77
    // for 行 and く, 127 for 見 and る, 66 for ぬ and ぐ.
    f.words = {
        w(u8"東京", 7, 12, 92, 73),  w(u8"京都", 7, 12, 92, 73),  w(u8"都", 92, 1, 81, 91),
        w(u8"ここ", 1, 13, 93, 69),  w(u8"きもの", 1, 1, 81, 57), w(u8"はきもの", 1, 1, 81, 57),
        w(u8"学生", 1, 1, 81, 57),   w(u8"生活", 1, 3, 83, 74),   w(u8"学", 1, 1, 81, 57),
        w(u8"活", 1, 1, 81, 57),     w(u8"に", 33, 34, 0, 55),    w(u8"で", 33, 34, 0, 55),
        w(u8"は", 35, 35, 0, 55),    w(u8"では", 35, 35, 0, 55),  w(u8"を", 36, 44, 0, 55),
        w(u8"の", 33, 33, 0, 55),    w(u8"行", 15, 63, 77, 118),  w(u8"く", 77, 48, 0, 119),
        w(u8"見", 15, 63, 127, 128), w(u8"る", 127, 48, 0, 129),  w(u8"ぬ", 15, 63, 66, 109),
        w(u8"ぐ", 66, 48, 0, 110),   w(u8"本", 88, 1, 81, 84),    w(u8"人", 88, 1, 81, 84),
        w(u8"、", 31, 31, 0, 95),    w(u8"。", 31, 31, 0, 95),
    };
    return f;
}

bool WriteKernelFiles(const kelva::testing::TempFolder& dir, const KernelFiles& files) {
    dir.Write("morvel.sym", files.symbols);
    dir.Write("morvel.pos", files.pos);
    dir.Write("morvel.ctb", files.ctb);
    dir.Write("morvel.sct", files.sct);
    // An empty cct is left out rather than written, since a missing file is accepted but an empty
    // one makes opening fail.
    if (!files.cct.empty()) dir.Write("morvel.cct", files.cct);
    dir.Write("morvel.ict", files.ict);
    if (!files.ics.empty()) dir.Write("morvel.ics", files.ics);
    // BuildDictionary returns an error text, so empty means success. The user dictionary is only
    // built once the system one has succeeded.
    return BuildDictionary(dir.File("zivadav.idx"), files.words).empty() &&
           (files.userWords.empty() ||
            BuildDictionary(dir.File("user.idx"), files.userWords).empty());
}

std::string WriteKernelFolder(const kelva::testing::TempFolder& dir, const KernelFiles& files,
                              const char8_t* extra) {
    if (!WriteKernelFiles(dir, files)) return {};
    // The spelling-variation tables, one rule each.
    dir.Write("morph", Sjis(u8"ヴァ a\nバ a\n"));
    dir.Write("tupple.d", Sjis(u8"ア イ\n"));
    dir.Write("ctable", Sjis(u8"3:付 附\n"));
    dir.Write("htable", Sjis(u8"2:を お\n"));
    std::string profile = std::string(kDictSearchPath) + ": " + dir.Path() + "\n" +
                          kLibrarySearchPath + ": " + dir.Path() + "\n" +
                          Sjis(u8"表記揺れテーブル格納ディレクトリ: ") + dir.Path() + "\n";
    if (!files.userWords.empty()) profile += std::string(kUserDictList) + ": user.idx\n";
    // The extra lines come last because the later of two lines for the same field wins, which lets
    // a test override the lines above.
    return dir.Write("zivadav.prf", profile + Sjis(extra));
}

int OpenKernelCore(Core& core, const kelva::testing::TempFolder& dir, const KernelFiles& files) {
    if (!WriteKernelFiles(dir, files)) return 3;
    // 9 lies outside the step codes listed in the header, so a failure here cannot be taken for
    // one of the opening steps.
    if (install_builtin_parameters(core)) return 9;
    // The bare name is enough because the dictionary search path set below points to the folder.
    if (!files.userWords.empty()) set_field_value(core, kUserDictList, "user.idx");
    set_field_value(core, kLibrarySearchPath, dir.Path().c_str());
    set_field_value(core, kDictSearchPath, dir.Path().c_str());
    return OpenCore(core);
}

std::unique_ptr<Core> OpenSampleCore(const kelva::testing::TempFolder& dir) {
    auto core = std::make_unique<Core>();
    // A failure is recorded but the core is still returned, so the pointer is never null.
    EXPECT_EQ(OpenKernelCore(*core, dir, SampleKernelFiles()), 0);
    return core;
}

vell* TextLattice(Core& core, const std::string& text) {
    CoreScope scope(core);
    core.lattice.Reset();
    vell* v = nullptr;
    // Each character takes two bytes, so an odd length cannot be a double-byte text and is refused
    // before a lattice is created.
    if (text.size() % 2 || vell_create(&v) != VELL_OK) return nullptr;
    for (size_t i = 0; i < text.size(); i += 2) {
        vell_arc* arc = nullptr;
        // Positions count characters. 京都 is 4 bytes, so i runs over 0 and 2 and the arcs span 0 to
        // 1 and 1 to 2.
        int at = int(i / 2);
        if (vell_add_arc(v, at, at + 1, &arc) != VELL_OK ||
            vell_arc_set_codes_from_text(arc, text.data() + i, 2) != VELL_OK)
            return nullptr;
    }
    // With no arcs there is nothing to prepare, so the bare lattice is returned; null is kept for
    // failures.
    if (text.empty()) return v;
    return vell_init_for_perse(v) == VELL_OK ? v : nullptr;
}

std::string Analysis::Words(const Core& core) const {
    std::string out;
    for (const Morph* m : morphs) {
        if (m->dict_id == DICT_VIRTUAL) continue;
        // A code without a name in the symbol table is printed as its number, so a gap in the
        // fixture shows up in the compared string.
        const char* name = symbol_table_name(core, "pos", m->pos);
        if (!out.empty()) out += " ";
        out += MorphSurface(*m) + "/" + (name ? name : std::to_string(m->pos));
    }
    return out;
}

Analysis Analyse(Core& core, vell* lattice, int length, int method, int n, uint16_t cutMask) {
    Analysis a;
    CoreScope scope(core);
    // The lambda captures nothing because it is passed along with a separate void pointer; the
    // vector travels through that pointer. The collected morphs are raw pointers that Analysis
    // does not free.
    a.result = lattice_parse(
        core, lattice, length,
        [](Morph* m, void* out) { static_cast<std::vector<Morph*>*>(out)->push_back(m); },
        &a.morphs, method, n, cutMask);
    return a;
}

Analysis AnalyseText(Core& core, const std::string& text, int method, int n) {
    vell* v = TextLattice(core, text);
    // A text that gives no lattice returns the default Analysis, with result -1 and no morphs.
    if (!v) return Analysis{};
    return Analyse(core, v, int(text.size() / 2), method, n);
}

}  // namespace kelva::pavo::testing
