/*
 * Checks phrase files and the speech made from them, from the bytes upward: parsing and refusing
 * files, checking slot texts, filling a template chunk by chunk, and generating sound through the
 * exported calls. The tests build on one two-slot template, phrase 7, which the phrase file writer
 * turns into bytes and which a test may then damage or change. The generation tests share a
 * fixture that opens a voice and writes the phrase file; each test loads that file itself, because
 * some errors show only before a table is loaded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "phrase_chunker.h"
#include "phrase_dictionary.h"
#include "phrase_file_writer.h"
#include "platform/byte_order.h"
#include "qd7msy6.h"
#include "synthesis_settings.h"
#include "test_voice.h"
#include "testing/test_support.h"

using namespace kelva::synthe;
using namespace kelva::synthe::testing;
using kelva::testing::TempFolder;
using namespace kelva::synthe::phrase_format;
namespace layout = kelva::synthe::testing::phrase_layout;

namespace {

// Little-endian, with one record and no extra bytes, as PutU32 and the phrase_layout offsets need.
std::vector<uint8_t> GoodFile() {
    return WritePhraseFile({TwoSlotTemplate()});
}

void PutU32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    kelva::platform::StoreLe32(f.data() + at, v);
}

TEST(PhraseFile, ReadsBothByteOrdersAndExtraBytes) {
    PhraseRecordLayout withExtra = TwoSlotTemplate();
    withExtra.number = 8;
    // The extra bytes lie between the record's fixed part and its group block, so phrase 8 gives
    // the same values as phrase 7 only if the reader skips them.
    withExtra.extra = 6;
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        PhraseDictionary d =
            PhraseDictionary::Parse(WritePhraseFile({TwoSlotTemplate(), withExtra}, big));
        ASSERT_EQ(d.Entries().size(), 2u);
        for (uint32_t number : {7u, 8u}) {
            const PhraseEntry* e = d.Find(number);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->groups.size(), 2u);
            ASSERT_EQ(e->segments.size(), 3u);
            EXPECT_EQ(e->SlotCount(), 2u);
            EXPECT_EQ(e->segments[1].accentRule, kAccentAfterEnd);
            EXPECT_EQ(e->segments[2].end, 800);
            EXPECT_EQ(e->segments[2].items, (Items{{consonant::kN, vowel::kE}}));
            EXPECT_EQ(e->groups[0].onset, kRuleValue);
        }
        EXPECT_EQ(d.Find(9), nullptr);
    }
}

// Every rule of the file, broken in turn, refuses the whole file.
TEST(PhraseFile, RefusesEveryFormatFault) {
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    // This lambda shares its name with the namespace alias, yet layout::kCount still works,
    // because a name before :: is looked up only among namespaces, types and templates. The patch
    // it returns writes a new file, so the lengths agree and just the changed value is at fault.
    auto layout = [](std::function<void(PhraseRecordLayout&)> change) -> Patch {
        return [change](std::vector<uint8_t>& f) {
            PhraseRecordLayout r = TwoSlotTemplate();
            change(r);
            f = WritePhraseFile({r});
        };
    };
    // Some values depend on the good file's sizes. Its record holds 16 + 60 + 136 = 212 bytes
    // after the length field, so 0xF0 = 240 extra bytes run past it. Its first segment is 36 + 4 =
    // 40 bytes long, so a length of 36 cannot hold the padded item.
    struct Case {
        const char* what;
        Patch patch;
    } cases[] = {
        {"signature", [](auto& f) { f[2] = 'X'; }},
        {"header length 11", [](auto& f) { PutU32(f, layout::kHeaderLength, 11); }},
        {"data offset not length + 8", [](auto& f) { PutU32(f, layout::kDataOffset, 24); }},
        {"version 2", [](auto& f) { f[layout::kVersion] = 2; }},
        {"reserved", [](auto& f) { f[layout::kVersion + 2] = 1; }},
        {"no phrase", [](auto& f) { PutU32(f, layout::kCount, 0); }},
        {"more phrases than data", [](auto& f) { PutU32(f, layout::kCount, 2); }},
        {"short file", [](auto& f) { f.resize(f.size() - 1); }},
        {"header only", [](auto& f) { f.resize(19); }},
        {"record shorter than 20", [](auto& f) { PutU32(f, layout::kRecordLength, 16); }},
        {"record past the data", [](auto& f) { PutU32(f, layout::kRecordLength, 100000); }},
        {"no group", [](auto& f) { PutU32(f, layout::kGroupCount, 0); }},
        {"fewer segments than groups", [](auto& f) { PutU32(f, layout::kSegmentCount, 1); }},
        {"extra past the record", [](auto& f) { f[layout::kExtra] = 0xF0; }},
        {"item shorter than 24", [](auto& f) { PutU32(f, layout::kFirstItemLength, 20); }},
        {"item block past the record", [](auto& f) { PutU32(f, layout::kItemBlock, 5000); }},
        {"segment shorter than its items",
         [](auto& f) { PutU32(f, layout::kFirstSegmentLength, 36); }},
        {"segment kind 2", [](auto& f) { PutU32(f, layout::kFirstSegmentKind, 2); }},
        {"accent rule",
         layout([](auto& r) { r.segments[0].segment.accentRule = int32_t(0x80000007); })},
        {"segment end", layout([](auto& r) { r.segments[0].segment.end = int32_t(0x80000003); })},
        {"last segment runs on", layout([](auto& r) { r.segments[2].segment.end = kRunOn; })},
        {"two groups, one pause", layout([](auto& r) { r.segments[1].segment.end = kRunOn; })},
        {"not a mora", layout([](auto& r) {
             r.segments[2].segment.items.push_back({200, 32});
         })},
        {"devoiced vowel alone", layout([](auto& r) {
             r.segments[2].segment.items.push_back({consonant::kNone, vowel::kDevoicedI});
         })},
    };
    PhraseDictionary table = PhraseDictionary::Parse(GoodFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh bytes for each case keep the faults from adding up.
        std::vector<uint8_t> f = GoodFile();
        c.patch(f);
        EXPECT_THROW(PhraseDictionary::Parse(f), PhraseFileError);
    }
}

TEST(PhraseFile, LoadingKeepsTheOldTableOnFailure) {
    TempFolder dir;
    PhraseDictionary table;
    EXPECT_EQ(LoadPhraseFile(dir.File("missing.hmk"), table), HMK_ERR_OPEN);
    // The folder's own path exists but must fail like a missing file.
    EXPECT_EQ(LoadPhraseFile(dir.Path(), table), HMK_ERR_OPEN);
    EXPECT_EQ(LoadPhraseFile(dir.Write("good.hmk", GoodFile()), table), 0);
    std::vector<uint8_t> bad = GoodFile();
    PutU32(bad, layout::kDataOffset, 24);
    EXPECT_EQ(LoadPhraseFile(dir.Write("bad.hmk", bad), table), HMK_ERR_FORMAT);
    // Phrase 7 can only come from the earlier good load, since the bad file was refused.
    EXPECT_NE(table.Find(7), nullptr);
}

// Slot texts against the two-slot template.
TEST(PhraseSlots, CheckCodes) {
    PhraseDictionary d = PhraseDictionary::Parse(GoodFile());
    const PhraseEntry& e = *d.Find(7);
    // Each kana takes two bytes, so the 258 zero bytes are replaced pair by pair without changing
    // the size.
    std::string long129(129 * 2, '\0');
    for (size_t i = 0; i < long129.size(); i += 2) long129.replace(i, 2, "カ");
    // A piece too many is accepted, one too few is not. A space may follow commands, but a piece
    // that begins with a space cannot be parsed, and a sentence mark is refused in either slot.
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {"カナ｜アサ", 0},
        {"カ’ナ　ミセ｜アサ／ネコ", 0},
        {"Ｓ５Ｖ３　カナ｜アサ", 0},
        {"カナ｜アサ｜ミセ", 0},
        {"カナ", HMK_ERR_TOO_FEW_PIECES},
        {"カナ｜", HMK_ERR_TOO_FEW_PIECES},
        {"Ｓ５　", HMK_ERR_TOO_FEW_PIECES},  // commands alone fill no slot
        {"カナ、｜アサ", HMK_ERR_SENTENCE_MARK},
        {"カナ｜アサ。", HMK_ERR_SENTENCE_MARK},
        {long129 + "｜アサ", HMK_ERR_PIECE_TOO_LONG},
        {"｜アサ", HMK_ERR_PIECE_UNPARSED},
        {"　カナ｜アサ", HMK_ERR_PIECE_UNPARSED},
        {"カナ｜＿アサ", HMK_ERR_PIECE_UNPARSED},
        {"カナ｜’／", HMK_ERR_PIECE_UNPARSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckSlotTexts(e, c.text), c.result);
    }
    PhraseRecordLayout three = TwoSlotTemplate();
    // With the third segment a slot as well, two pieces no longer suffice. The kind is what
    // reaches the file, so it has to change with the slot flag.
    three.segments[2].segment.slot = true;
    three.segments[2].kind = 1;
    PhraseDictionary d3 = PhraseDictionary::Parse(WritePhraseFile({three}));
    EXPECT_EQ(CheckSlotTexts(*d3.Find(7), "カ｜キ"), HMK_ERR_TOO_FEW_PIECES);
}

// The slots' morae take their places in the template; the accent rule
// after a flat slot puts the accent one mora into the fixed part.
TEST(PhraseChunks, SlotsFillTheTemplate) {
    PhraseDictionary d = PhraseDictionary::Parse(GoodFile());
    SynthesisSettings settings(2);
    PhraseChunker chunker(*d.Find(7), "Ｓ３　カ’ナ｜アサ", settings);
    // The commands take effect in the constructor, before the first chunk is asked for.
    EXPECT_EQ(settings.Speed(), 3);
    PhraseChunk chunk;
    ASSERT_EQ(chunker.Next(chunk), 0);
    namespace c = consonant;
    namespace v = vowel;
    namespace ic = item_code;
    // The first slot keeps its accent on mora 1 and runs on into ノ. The second slot is flat with
    // two morae, so its accent falls on 2 + 1 = 3, which is ト. The sentence end of 800 ms becomes
    // a length of 80.
    const Items expected = {
        {c::kK, v::kA},       {c::kN, v::kA}, {c::kN, v::kO},        {ic::kAccentPlain, 1},
        {c::kNone, v::kA},    {c::kS, v::kA}, {c::kT, v::kO},        {ic::kAccentPlain, 3},
        {ic::kShortPause, 0}, {c::kN, v::kE}, {ic::kAccentPlain, 1}, {ic::kEndStop, 80},
    };
    EXPECT_EQ(chunk.items, expected);
    // Accent ends and pauses belong to the segment they close, so the 12 items split into 4, 5 and
    // 3.
    EXPECT_EQ(chunk.segmentOf, (std::vector<uint16_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2}));
    TemplateProsody p = chunker.Prosody(chunk);
    // One accent for each of the three accent phrases; the short pause parts them into two groups.
    EXPECT_EQ(p.accents.size(), 3u);
    EXPECT_EQ(p.groups.size(), 2u);
    EXPECT_EQ(chunker.Next(chunk), phrase_result::kFinished);

    // A slot text that cannot be read stops the template.
    PhraseChunker bad(*d.Find(7), "カナ｜ア、サ", settings);
    // The unreadable slot is reported by Next, as a constructor has no result to return.
    ASSERT_EQ(bad.Next(chunk), phrase_result::kBadSlot);
    PhraseChunker missing(*d.Find(7), "カナ", settings);
    ASSERT_EQ(missing.Next(chunk), phrase_result::kBadSlot);
    PhraseChunker empty(*d.Find(7), "｜カナ｜アサ", settings);
    // An empty first piece still counts as a slot text and fails, unlike the piece of commands
    // below.
    ASSERT_EQ(empty.Next(chunk), phrase_result::kBadSlot);
    // A first piece of commands alone is passed over.
    PhraseChunker commands(*d.Find(7), "Ｓ７｜カナ｜アサ", settings);
    ASSERT_EQ(commands.Next(chunk), 0);
    EXPECT_EQ(settings.Speed(), 7);
    // カナ has filled the first slot, so the command piece took no place.
    EXPECT_EQ(chunk.items.front(), (Item{consonant::kK, vowel::kA}));
}

// A template longer than a chunk goes on in the next chunk, closing the
// accent phrase it cuts and keeping its accent.
TEST(PhraseChunks, LongTemplatesSpanChunks) {
    PhraseRecordLayout r = TwoSlotTemplate();
    Items many(200, Item{consonant::kK, vowel::kA});
    r.segments[2].segment.items = many;
    r.segments[2].segment.accentRule = 150;
    PhraseDictionary d = PhraseDictionary::Parse(WritePhraseFile({r}));
    SynthesisSettings settings(2);
    PhraseChunker chunker(*d.Find(7), "カナ｜アサ", settings);
    PhraseChunk chunk;
    size_t morae = 0, chunks = 0;
    std::vector<Item> ends;
    // The loop ends on any non-zero result; the counts below show whether the whole template came
    // out.
    while (chunker.Next(chunk) == 0) {
        ++chunks;
        EXPECT_LE(chunk.items.size(), 128u);
        for (Item i : chunk.items) {
            if (IsMora(i)) ++morae;
            if (IsAccentEnd(i)) ends.push_back(i);
        }
        EXPECT_TRUE(IsChunkEnd(chunk.items.back()));
    }
    EXPECT_EQ(chunks, 2u);
    // The two slots bring two morae each and their fixed parts one each, which makes the 6.
    EXPECT_EQ(morae, 6u + 200u);
    // The first chunk holds 9 items of the slots and 117 of the 200 morae,
    // then the end of their accent phrase and a pause: the accent on mora
    // 150 lies in the second part.
    ASSERT_EQ(ends.size(), 4u);
    // 0 marks the first part as flat; the second part counts its morae anew, so the accent comes
    // at 33.
    EXPECT_EQ(ends[2].second, 0);
    EXPECT_EQ(ends[3].second, 150 - 117);
}

// Opens a voice instance for each test and leaves the phrase file on disk, not yet loaded.
class PhraseGeneration : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string voice = dir_.Write("voice.dic", TestVoiceBytes());
        int error = 1;
        h_ = SYT_syntheInit(voice.c_str(), 1, 1, &error, "");
        ASSERT_NE(h_, nullptr);
        phrases_ = dir_.Write("phrases.hmk", GoodFile());
    }
    void TearDown() override { SYT_syntheEnd(h_); }

    // Runs one whole generation of phrase 7 and returns its bytes. The phrase file must be loaded
    // first. The closing stop frees the instance for the next start, so a test can call this
    // repeatedly.
    std::vector<uint8_t> Speak(const char* slots, int bufferSize = 3000) {
        std::vector<uint8_t> pcm;
        EXPECT_EQ(HMK_generatePcmStart(h_, 7, slots, 0), SYT_OK);
        std::vector<char> buffer(bufferSize);
        for (int rc = SYT_MORE; rc == SYT_MORE;) {
            // A call that leaves this at -1 adds no bytes, because the insert below clamps it to
            // 0.
            int written = -1;
            rc = HMK_generatePcm(h_, buffer.data(), bufferSize, &written);
            EXPECT_GE(rc, 0);
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + std::max(written, 0));
        }
        EXPECT_EQ(HMK_generatePcmStop(h_), SYT_OK);
        return pcm;
    }

    TempFolder dir_;
    std::string phrases_;
    SynthesisInstance* h_ = nullptr;
};

TEST_F(PhraseGeneration, SlotTextsAreSpoken) {
    ASSERT_EQ(HMK_setPhraseDic(h_, phrases_.c_str()), SYT_OK);
    std::vector<uint8_t> a = Speak("カナ｜アサ");
    std::vector<uint8_t> b = Speak("ミセ｜ムネ");
    std::vector<uint8_t> longer = Speak("カナカナカナ｜アサアサアサ");
    // Samples take two bytes, so 16000 bytes are 8000 samples.
    ASSERT_GT(a.size(), 16000u);  // more than half a second at 16 kHz
    EXPECT_NE(a, b);
    // Each slot grows from two morae to six. The bound allows 1600 bytes, or 50 ms, for each of
    // the eight added morae.
    EXPECT_GT(longer.size(), a.size() + 8 * 16000 / 10);  // eight more morae
    EXPECT_EQ(Speak("カナ｜アサ", 100000), a);            // the buffer size changes nothing
    size_t nonZero = 0;
    // Joins the two bytes of each sample, so a sample counts once. The bound of size / 8 is a
    // quarter of the samples and rules out output that is mostly silence.
    for (size_t i = 0; i + 1 < a.size(); i += 2) nonZero += (a[i] | a[i + 1]) != 0;
    EXPECT_GT(nonZero, a.size() / 8);
}

// The order of calls is part of the test: first without a table, then with one loaded, then with a
// phrase running, and last after the stop.
TEST_F(PhraseGeneration, ErrorsAndStates) {
    char buf[64];
    int written = 0;
    EXPECT_EQ(HMK_generatePcm(h_, buf, 64, &written), SYT_ERR_NO_PHRASE);
    // The missing table is reported first, although this text also has too few pieces.
    EXPECT_EQ(HMK_checkParam(h_, 7, "カ", 0), HMK_ERR_NO_TABLE);
    EXPECT_EQ(HMK_generatePcmStart(h_, 7, "カ｜ア", 0), HMK_ERR_NO_TABLE);
    EXPECT_EQ(HMK_setPhraseDic(h_, nullptr), SYT_ERR_PARAMETER);
    EXPECT_EQ(HMK_setPhraseDic(nullptr, phrases_.c_str()), SYT_ERR_PARAMETER);
    std::vector<uint8_t> corrupt = GoodFile();
    corrupt[0] = 'X';
    EXPECT_EQ(HMK_setPhraseDic(h_, dir_.Write("bad.hmk", corrupt).c_str()), HMK_ERR_FORMAT);
    ASSERT_EQ(HMK_setPhraseDic(h_, phrases_.c_str()), SYT_OK);
    EXPECT_EQ(HMK_checkParam(h_, 8, "カ｜ア", 0), HMK_ERR_UNKNOWN_PHRASE);
    EXPECT_EQ(HMK_checkParam(h_, 7, "カ｜ア", 0), 0);
    // The last argument limits the text to its first two bytes, which hold カ alone; 0 above takes
    // the whole string.
    EXPECT_EQ(HMK_checkParam(h_, 7, "カ｜ア", 2), HMK_ERR_TOO_FEW_PIECES);
    EXPECT_EQ(HMK_checkParam(h_, 7, nullptr, 0), SYT_ERR_PARAMETER);
    EXPECT_EQ(HMK_generatePcmStart(h_, 8, "カ｜ア", 0), HMK_ERR_UNKNOWN_PHRASE);

    // A start that fails leaves no phrase current.
    EXPECT_EQ(HMK_generatePcmStart(h_, 7, nullptr, 0), SYT_ERR_PARAMETER);
    EXPECT_EQ(HMK_generatePcm(h_, buf, 64, &written), SYT_ERR_NO_PHRASE);
    // The start reports a slot text with too few pieces as a plain parameter error, without the
    // finer code of HMK_checkParam.
    EXPECT_EQ(HMK_generatePcmStart(h_, 7, "カ", 0), SYT_ERR_PARAMETER);
    EXPECT_EQ(HMK_generatePcm(h_, buf, 64, &written), SYT_ERR_NO_PHRASE);

    ASSERT_EQ(HMK_generatePcmStart(h_, 7, "カ｜ア", 0), SYT_OK);
    // Loading a table meanwhile leaves the running template whole.
    ASSERT_EQ(HMK_setPhraseDic(h_, phrases_.c_str()), SYT_OK);
    // Bad arguments must not end the running phrase: the valid call further down still returns
    // data.
    EXPECT_EQ(HMK_generatePcm(h_, nullptr, 64, &written), SYT_ERR_PARAMETER);
    EXPECT_EQ(HMK_generatePcm(h_, buf, 0, &written), SYT_ERR_PARAMETER);
    EXPECT_EQ(HMK_generatePcm(h_, buf, 64, nullptr), SYT_ERR_PARAMETER);
    // Plain text and phrases share the instance, so neither can start while the other runs; the
    // reverse case follows below.
    EXPECT_EQ(SYT_generatePcmStart(h_, "カ。", 0), SYT_ERR_STATE);
    EXPECT_EQ(HMK_generatePcm(h_, buf, 64, &written), SYT_MORE);
    // More sound is to come, so the buffer is filled completely: 64 bytes, or 32 samples.
    EXPECT_EQ(written, 64);
    EXPECT_EQ(HMK_generatePcmStop(h_), SYT_OK);
    EXPECT_EQ(HMK_generatePcm(h_, buf, 64, &written), SYT_ERR_NO_PHRASE);
    ASSERT_EQ(SYT_generatePcmStart(h_, "カ。", 0), SYT_OK);
    EXPECT_EQ(HMK_generatePcmStart(h_, 7, "カ｜ア", 0), SYT_ERR_STATE);
    EXPECT_EQ(SYT_generatePcmStop(h_), SYT_OK);
    EXPECT_EQ(HMK_generatePcmStop(nullptr), SYT_ERR_PARAMETER);
}

}  // namespace
