#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysed_morphs.h"
#include "analyser_data.h"
#include "platform/cp932.h"
#include "qelanlz.h"
#include "testing/test_support.h"

namespace ip = kelva::data::ipadic;

namespace {

std::string Sjis(const char8_t* utf8) {
    return kelva::platform::FromUtf8(reinterpret_cast<const char*>(utf8));
}

std::string EucJp(const std::string& cp932) {
    iconv_t cd = iconv_open("EUC-JP", "CP932");
    std::string in = cp932, out(cp932.size() * 2 + 8, '\0');
    char* i = in.data();
    char* o = out.data();
    size_t il = in.size(), ol = out.size();
    iconv(cd, &i, &il, &o, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

ip::SourceRow Row(const char8_t* csv) {
    ip::SourceRow r;
    EXPECT_TRUE(ip::ParseRow(Sjis(csv), r));
    return r;
}

// "key lc.rc.sc/pos reading" of each mapped entry (CP932, as the
// narrow literals it is compared with).
std::string Mapped(const char8_t* csv, ip::Options options = {}) {
    ip::Report report;
    std::vector<ip::MappedEntry> out;
    if (!ip::MapRow(Row(csv), options, out, report)) return "refused";
    std::string text;
    for (const auto& e : out) {
        if (!text.empty()) text += " ";
        text += e.key + " " + std::to_string(e.lc) + "." + std::to_string(e.rc) + "." +
                std::to_string(e.sc) + "/" + std::to_string(e.pos) + " " + e.reading;
    }
    return text;
}

TEST(IpadicMapping, RowsMapOntoTheCodeScheme) {
    struct Case {
        const char8_t* csv;
        const char* expected;
    } cases[] = {
        // Conjugated forms split into stem and ending; the base form too.
        {u8"書い,1,2,5000,動詞,自立,*,*,五段・カ行イ音便,連用タ接続,書く,カイ,カイ",
         "書 15.64.65/127 カ い 65.59.76/141 イ"},
        {u8"書く,1,2,5000,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク",
         "書 15.64.65/127 カ く 65.48.0/135 ク"},
        {u8"書け,1,2,5000,動詞,自立,*,*,五段・カ行イ音便,仮定形,書く,カケ,カケ",
         "書 15.64.65/127 カ け 65.60.75/139 ケ"},
        // 一段: the 連用形 and 未然形 are the stem alone, a whole form beside
        // the stem the other forms' endings follow.
        {u8"食べ,1,2,5000,動詞,自立,*,*,一段,連用形,食べる,タベ,タベ",
         "食べ 15.62.138/132 タベ 食べ 15.64.127/128 タベ"},
        {u8"食べ,1,2,5000,動詞,自立,*,*,一段,未然形,食べる,タベ,タベ",
         "食べ 15.56.138/130 タベ 食べ 15.64.127/128 タベ"},
        // する has no stem: its forms are endings of class 83.
        {u8"する,1,2,5000,動詞,自立,*,*,サ変・スル,基本形,する,スル,スル",
         "する 83.48.0/181 スル"},
        {u8"勉強し,1,2,5000,動詞,自立,*,*,サ変・スル,連用形,勉強する,ベンキョウシ,ベンキョーシ",
         "勉強 15.64.83/180 ベンキョウ し 83.62.138/184 シ"},
        {u8"高かっ,1,2,5000,形容詞,自立,*,*,形容詞・アウオ段,連用タ接続,高い,タカカッ,タカカッ",
         "高 14.21.101/1 タカ かっ 101.59.75/4 カッ"},
        // Words that do not conjugate.
        {u8"東京,1,2,3000,名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー",
         "東京 7.12.92/73 トウキョウ"},
        {u8"を,1,2,3000,助詞,格助詞,一般,*,*,*,を,ヲ,ヲ", "を 36.44.0/55 ヲ"},
        {u8"本,1,2,3000,名詞,接尾,助数詞,*,*,*,本,ホン,ホン", "本 88.1.81/84 ホン"},
        {u8"副,1,2,3547,接頭詞,名詞接続,*,*,*,*,副,フク,フク", "副 20.2.81/81 フク"},
        {u8"た,1,2,3000,助動詞,*,*,*,特殊・タ,基本形,た,タ,タ", "た 76.48.0/17 タ"},
        // The noun-making さ is a suffix and an ending of adjective stems.
        {u8"さ,1,2,5317,名詞,接尾,特殊,*,*,*,さ,サ,サ", "さ 81.1.0/81 サ さ 101.1.81/82 サ"},
        // すぎる also follows adjective stems as their ending.
        {u8"すぎ,1,2,10068,動詞,非自立,*,*,一段,連用形,すぎる,スギ,スギ",
         "すぎ 16.62.138/132 スギ すぎ 16.64.127/128 スギ すぎ 101.63.127/223 スギ"},
        // Verbs that follow other verbs take their own class, 一段 ones too.
        {u8"られ,1,2,7813,動詞,接尾,*,*,一段,未然形,られる,ラレ,ラレ",
         "られ 16.56.138/130 ラレ られ 16.64.127/128 ラレ"},
        // The contracted form before ん that is the stem alone goes.
        {u8"分か,1,2,9000,動詞,自立,*,*,五段・ラ行,体言接続特殊２,分かる,ワカ,ワカ", "refused"},
        // Half-width letters become full-width; half-width kana cannot.
        {u8"Tシャツ,1,2,3000,名詞,一般,*,*,*,*,Tシャツ,ティーシャツ,ティーシャツ",
         "Ｔシャツ 1.1.81/57 ティーシャツ"},
        {u8"ｱ,1,2,3000,名詞,一般,*,*,*,*,ｱ,ア,ア", "refused"},
        {u8"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ,1,2,3000,名詞,一般,*,*,*,*,*,*,*",
         "refused"},
    };
    for (const auto& c : cases) EXPECT_EQ(Mapped(c.csv), c.expected) << (const char*)c.csv;

    ip::Options limits;
    limits.properNounCostLimit = 8000;
    limits.kanaWordCostLimit = 8000;
    EXPECT_EQ(Mapped(u8"ありま,1,2,8348,名詞,固有名詞,人名,姓,*,*,ありま,アリマ,アリマ", limits),
              "refused");
    EXPECT_EQ(Mapped(u8"した,1,2,9823,名詞,一般,*,*,*,*,した,シタ,シタ", limits), "refused");
    // Dear nouns are kept, in the class of the rarer nouns.
    EXPECT_EQ(Mapped(u8"した,1,2,7000,名詞,一般,*,*,*,*,した,シタ,シタ", limits),
              "した 1.1.81/57 シタ");
    EXPECT_EQ(Mapped(u8"下,1,2,9823,名詞,一般,*,*,*,*,下,シタ,シタ", limits), "下 2.1.81/57 シタ");
    EXPECT_EQ(Mapped(u8"下,1,2,8999,名詞,一般,*,*,*,*,下,シタ,シタ", limits), "下 1.1.81/57 シタ");
}

TEST(IpadicMapping, ReadingDataRoundTrips) {
    std::string a, b;
    ASSERT_TRUE(ip::PackReading(Sjis(u8"ニチ"), a));
    ASSERT_TRUE(ip::PackReading(Sjis(u8"ヒー"), b));
    std::string c;
    EXPECT_FALSE(ip::PackReading(Sjis(u8"ヴァ"), c));  // ヴ has no hiragana
    for (uint8_t category : {uint8_t(1), uint8_t(0x84)}) {
        const std::string app = ip::ReadingData({a, b}, category, nullptr);
        std::string data{char(app.size()), 0};
        data += app;
        data.push_back(0);
        const auto readings = ip::ReadingsOf(reinterpret_cast<const unsigned char*>(data.data()));
        ASSERT_EQ(readings.size(), 2u);
        EXPECT_EQ(readings[0], Sjis(u8"にち"));
        EXPECT_EQ(readings[1], Sjis(u8"ひー"));
    }
    // Readings past the short form's 127 bytes are dropped and counted.
    std::vector<std::string> many(20, std::string(5, char(0xA0)));
    size_t dropped = 0;
    const std::string app = ip::ReadingData(many, 0x01, &dropped);
    EXPECT_LE(app.size(), 127u);
    EXPECT_EQ(dropped, 20u - app.size() / 8);
}

// A lexicon folder of a dozen words, its matrix (written as the peer
// writes it, or transposed) and id files.
struct Lexicon {
    kelva::testing::TempFolder dir{"ipadic_src"};
    explicit Lexicon(bool transposed = false) {
        std::string csv = Sjis(
            u8"東京,8,8,3000,名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー\n"
            u8"に,6,6,4000,助詞,格助詞,一般,*,*,*,に,ニ,ニ\n"
            u8"を,6,6,3000,助詞,格助詞,一般,*,*,*,を,ヲ,ヲ\n"
            u8"手紙,1,1,3000,名詞,一般,*,*,*,*,手紙,テガミ,テガミ\n"
            u8"日,1,1,3000,名詞,一般,*,*,*,*,日,ヒ,ヒ\n"
            u8"日,1,1,4000,名詞,一般,*,*,*,*,日,ニチ,ニチ\n"
            u8"日,1,1,6000,名詞,一般,*,*,*,*,日,ジツ,ジツ\n"
            u8"時,1,1,7000,名詞,接尾,副詞可能,*,*,*,時,ジ,ジ\n"
            u8"時に,1,1,4000,副詞,一般,*,*,*,*,時に,トキニ,トキニ\n"
            u8"る,4,4,9000,助動詞,*,*,*,文語・ル,基本形,る,ル,ル\n"
            u8"書く,7,7,5000,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク\n"
            u8"書い,2,2,5000,動詞,自立,*,*,五段・カ行イ音便,連用タ接続,書く,カイ,カイ\n"
            u8"書き,3,3,5000,動詞,自立,*,*,五段・カ行イ音便,連用形,書く,カキ,カキ\n"
            u8"た,4,4,5000,助動詞,*,*,*,特殊・タ,基本形,た,タ,タ\n"
            u8"ます,5,5,5000,助動詞,*,*,*,特殊・マス,基本形,ます,マス,マス\n"
            u8"言,1,1,3000,名詞,一般,*,*,*,*,言,ゲン,ゲン\n"
            u8"言う,7,7,5000,動詞,自立,*,*,五段・ワ行促音便,基本形,言う,イウ,イウ\n"
            u8"言っ,2,2,5000,動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う,イッ,イッ\n"
            u8"て,6,6,3000,助詞,接続助詞,*,*,*,*,て,テ,テ\n"
            u8"って,6,6,3000,助詞,格助詞,引用,*,*,*,って,ッテ,ッテ\n"
            u8"。,9,9,1000,記号,句点,*,*,*,*,。,。,。\n"
            u8"中間,1,1,3000,名詞,一般,*,*,*,*,中間,チュウカン,チューカン\n"
            u8"中間,8,8,3500,名詞,固有名詞,地域,一般,*,*,中間,ナカマ,ナカマ\n"
            u8"市,8,8,3000,名詞,接尾,地域,*,*,*,市,シ,シ\n");
        csv += Sjis(u8"ｱ,1,1,3000,名詞,一般,*,*,*,*,*,*,*\n");
        dir.Write("Noun.csv", EucJp(csv));
        const std::string ids = EucJp(
            Sjis(u8"0 BOS/EOS,*,*,*,*,*,BOS/EOS\n"
                 u8"2 動詞,自立,*,*,五段・カ行イ音便,連用タ接続,*\n"
                 u8"3 動詞,自立,*,*,五段・カ行イ音便,連用形,*\n"
                 u8"4 助動詞,*,*,*,特殊・タ,基本形,た\n"
                 u8"5 助動詞,*,*,*,特殊・マス,基本形,ます\n"));
        dir.Write("left-id.def", ids);
        dir.Write("right-id.def", ids);
        std::ostringstream m;
        m << "10 10\n";
        for (int r = 0; r < 10; ++r)
            for (int l = 0; l < 10; ++l) {
                int cost = (r == 2 && (l == 4 || l == 6)) || (r == 3 && l == 5) ? -2000
                           : r == 8 && l == 6                         ? -1000
                           : (r == 4 && l == 2) || (r == 5 && l == 3) ? 2000
                           : r == 6 && l == 6                         ? 3000
                                                                      : 100;
                m << (transposed ? l : r) << " " << (transposed ? r : l) << " " << cost << "\n";
            }
        dir.Write("matrix.def", m.str());
        dir.Write("copyright", "Copyright notice of the test lexicon.\n");
        dir.Write("unk.def", EucJp(Sjis(u8"KATAKANA,1,1,3000,名詞,一般,*,*,*,*,*\n"
                                        u8"KANJI,1,1,9000,名詞,サ変接続,*,*,*,*,*\n"
                                        u8"KANJI,1,1,6000,名詞,一般,*,*,*,*,*\n")));
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "surface/reading/..." of the morphs (CP932).
std::string Analyse(kvo_session s, const char8_t* utf8) {
    std::vector<ip::testing::AnalysedMorph> morphs;
    if (int r = ip::testing::AnalyseMorphs(s, Sjis(utf8), morphs)) return "status " + std::to_string(r);
    std::string out;
    for (const auto& m : morphs) {
        if (!out.empty()) out += " ";
        out += m.surface;
        for (const auto& r : m.readings) out += "/" + r;
    }
    return out;
}

TEST(IpadicGeneration, FolderAnalysesWithReadings) {
    Lexicon lexicon;
    kelva::testing::TempFolder out("ipadic_out");
    ip::Report report;
    ip::GenerateFolder(lexicon.dir.Path(), lexicon.dir.File("copyright"), out.Path(), {}, report);
    EXPECT_EQ(report.rows, 25u);
    EXPECT_EQ(report.mappedRows, 22u);
    // The half-width ｱ, the adverb spelled as a suffix and a particle and
    // the classical auxiliary, counted.
    ASSERT_EQ(report.refused.size(), 3u);
    for (const auto& [reason, n] : report.refused) EXPECT_EQ(n, 1u) << reason;
    EXPECT_EQ(report.refused.count("adverb spelled as a suffix and a particle"), 1u);
    EXPECT_NE(report.orientation.find("first column is the right id"), std::string::npos);
    EXPECT_NE(ReadFile(out.File("QelConv-LICENSE.txt")).find("Copyright notice of the test"),
              std::string::npos);

    std::string profile = out.File("QEL.prf"), index = out.File("QelConv.idx");
    kvo_initdata init{profile.data(), index.data(), nullptr};
    kvo_session s = nullptr;
    ASSERT_EQ(kvo_create_on_initdata(&s, &init), 0);
    EXPECT_EQ(Analyse(s, u8"東京に手紙を書いた。"),
              "東京/とうきょう に 手紙/てがみ を 書/か い た 。");
    // Several readings of one word, the likelier first; a reading far
    // dearer than the cheapest is a record of the rarer nouns' class.
    EXPECT_EQ(Analyse(s, u8"日"), "日/ひ/にち");
    // A verb stem meets nothing but its endings: 言って is the verb, not
    // its stem or the noun before the particle って.
    EXPECT_EQ(Analyse(s, u8"言って"), "言/い っ て");
    EXPECT_EQ(Analyse(s, u8"言う"), "言/い う");
    // The place name dearer than the common noun of its spelling goes only
    // before its suffix, though the place names' class goes before a
    // particle cheaper than the common nouns'.
    EXPECT_EQ(Analyse(s, u8"中間"), "中間/ちゅうかん");
    EXPECT_EQ(Analyse(s, u8"中間に"), "中間/ちゅうかん に");
    EXPECT_EQ(Analyse(s, u8"中間市"), "中間/なかま 市/し");
    EXPECT_EQ(kvo_destroy(s), 0);
    // The analyser makes a later word of a spelling dearer.
    EXPECT_NE(ReadFile(profile).find(Sjis(u8"同表記後続語コスト: 6\n")), std::string::npos);
    // The unknown-word cost is the lexicon's cost of an unknown kanji common
    // noun (6000) in the analyser's units (the median common noun, 3000,
    // is 60 of them).
    EXPECT_EQ(report.costScale, 50);
    // The one-character letters take the rise over the analyser's own 42.
    EXPECT_NE(ReadFile(profile).find(Sjis(u8"未登録語コスト: 120\n一文字アルファベット語コスト: 78\n")),
              std::string::npos);
    EXPECT_EQ(ip::UnknownWordCostLines({Sjis(u8"KATAKANA,1,1,3000,名詞,一般,*,*,*,*,*")}, 50), "");
}

TEST(IpadicGeneration, TransposedMatrixIsTurnedBack) {
    Lexicon plain, transposed(true);
    kelva::testing::TempFolder a("ipadic_a"), b("ipadic_b");
    ip::Report ra, rb;
    ip::GenerateFolder(plain.dir.Path(), plain.dir.File("copyright"), a.Path(), {}, ra);
    ip::GenerateFolder(transposed.dir.Path(), transposed.dir.File("copyright"), b.Path(), {}, rb);
    EXPECT_NE(rb.orientation.find("first column is the left id"), std::string::npos);
    EXPECT_EQ(ReadFile(a.File("morvel.cct")), ReadFile(b.File("morvel.cct")));
}

TEST(IpadicGeneration, MissingLexiconIsAnErrorAndWritesNothing) {
    kelva::testing::TempFolder empty("ipadic_empty"), out("ipadic_none");
    ip::Report report;
    EXPECT_THROW(ip::GenerateFolder(empty.Path(), empty.File("copyright"), out.Path(), {}, report),
                 std::runtime_error);
    EXPECT_FALSE(std::ifstream(out.File("QelConv.idx")).good());
}

}  // namespace
