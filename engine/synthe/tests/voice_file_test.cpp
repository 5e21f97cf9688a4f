/*
 * Checks the voice file reader from the raw bytes up: header, context index, unit and segment
 * lists, and waveform decoding. Tests build a voice in memory, open it with VoiceFile and compare
 * lookups and decoded samples with what the builder put in. The refusal tests copy an intact
 * voice, damage one field and expect VoiceFileError. Most of them also go through the exported
 * init call, which has to return null, set the voice-file error and leave the process-wide
 * registry empty.
 */
#include "voice_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "byte_reader.h"
#include "mu_law.h"
#include "platform/byte_order.h"
#include "qd7msy6.h"
#include "test_voice.h"
#include "testing/test_support.h"
#include "voice_file_registry.h"
#include "wave_decoder.h"

using namespace kelva::synthe;
using namespace kelva::synthe::voice_format;
using kelva::testing::TempFolder;

namespace {

// Where the fields of a built file lie, read from its own header.
struct Layout {
    // Walks the index in file order, because each table starts where the one before it ends.
    // Section offsets in the header count from the header's end, so kHeaderSize is added. The
    // reads are unchecked: only pass an intact file.
    explicit Layout(const std::vector<uint8_t>& f) {
        auto at = [&](size_t o) { return kHeaderSize + LoadU32(f.data() + o); };
        index = at(kIndexOffsetAt);
        rowsA = LoadU16(f.data() + index);
        rowsB = LoadU16(f.data() + index + 2);
        tableA = index + 4;
        tableB = tableA + 2 * rowsA * kCodeCount;
        listCount = tableB + 2 * rowsB * kColumnsB;
        // The list count is read as 16 bits but takes up four bytes before the list ends begin.
        listEnds = listCount + 4;
        lists = LoadU16(f.data() + listCount);
        candidateCount = listEnds + 2 * lists;
        m = LoadU32(f.data() + candidateCount);
        units = candidateCount + 4;
        // Units take two bytes per candidate and positions one, in parallel arrays. With m = 3 the
        // positions begin 6 bytes after the units.
        positions = units + 2 * m;
        unitLists = at(kUnitListOffsetAt);
        amplitudes = at(kAmplitudeOffsetAt);
        segments = at(kSegmentOffsetAt);
        wave = at(kWaveOffsetAt);
    }
    size_t index, tableA, tableB, listCount, listEnds, candidateCount, units, positions;
    size_t unitLists, amplitudes, segments, wave;
    uint32_t rowsA, rowsB, lists, m;
};

void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    kelva::platform::StoreLe16(f.data() + at, v);
}
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    kelva::platform::StoreLe32(f.data() + at, v);
}

// The library refuses the file with the voice-file error and leaves
// nothing mapped.
void ExpectLibraryRefuses(const std::vector<uint8_t>& f, const char* name) {
    // One folder serves every call, so each damaged file replaces the last under the same path. A
    // mapping left over from an earlier case would therefore show up in the entry count below.
    static TempFolder dir;
    std::string path = dir.Write("corrupt.dic", f);
    int error = 0;
    EXPECT_EQ(SYT_syntheInit(path.c_str(), 2, 1, &error, "voice"), nullptr) << name;
    EXPECT_EQ(error, SYT_ERR_VOICE_FILE) << name;
    EXPECT_EQ(VoiceFileRegistry::Process().EntryCount(), 0u) << name;
}

// Tests both layers: the reader must throw, and the exported call must turn that exception into a
// null handle and an error code instead of letting it escape.
void ExpectRefused(const std::vector<uint8_t>& f, const char* name) {
    EXPECT_THROW(VoiceFile{f}, VoiceFileError) << name;
    ExpectLibraryRefuses(f, name);
}

// Built once and shared by the tests, so it is handed out as const; a test that damages the voice
// works on its own copy.
const std::vector<uint8_t>& Voice() {
    static const std::vector<uint8_t> bytes = TestVoiceBytes();
    return bytes;
}

}  // namespace

TEST(VoiceFile, TestVoiceOpensWithItsHeaderUnitsAndSegments) {
    VoiceFile v(Voice());
    const VoiceHeader& h = v.Header();
    EXPECT_EQ(h.sampleRate, 16000u);
    EXPECT_EQ(h.voiceBits, 2);
    EXPECT_EQ(h.encoding, WaveEncoding::Linear16);
    EXPECT_EQ(h.pitchLevels[2], 100 * 64);
    ASSERT_EQ(v.Units().UnitCount(), kTestVoiceUnits);

    // Unit 5 is [sil k a sil].
    const VoiceUnits& u = v.Units();
    ASSERT_EQ(u.SegmentCount(5), 4u);
    EXPECT_EQ(u.PhonemeCode(5, 0), kSilence);
    EXPECT_EQ(u.PhonemeCode(5, 1), kConsonantK);
    EXPECT_EQ(u.PhonemeCode(5, 2), kVowelA);
    Segment sil = u.ReadSegment(5, 0), k = u.ReadSegment(5, 1), a = u.ReadSegment(5, 2);
    EXPECT_EQ(sil.Descriptor(), 1);  // one closure
    EXPECT_EQ(k.Descriptor(), 6);    // closure + burst
    EXPECT_EQ(a.Descriptor(), 13);   // periods
    // The closure and burst segment reports -1 instead of a length, whereas the vowel, made only
    // of periods, gives period length times period count.
    EXPECT_EQ(k.TotalLength(), -1);
    EXPECT_EQ(a.TotalLength(), kVowelPeriod * kVowelPeriods);
    EXPECT_EQ(a.PeriodCount(), kVowelPeriods);
    EXPECT_EQ(a.MiddlePeriodLength(), kVowelPeriod);
    EXPECT_EQ(u.ReadSegment(10, 1).Descriptor(), 9);  // [sil s a sil]: one noise stretch
    EXPECT_GT(u.Amplitude(5, 2), 0);
    EXPECT_EQ(u.Amplitude(5, 0), 0);
}

TEST(VoiceFile, ContextIndexLookups) {
    VoiceFile v(Voice());
    const ContextIndex& index = v.Index();
    // Collects (unit, position) pairs, where position is the place of p within the unit. A key
    // that is not found gives an empty result, just as an empty list would.
    auto candidates = [&](uint8_t p, uint8_t q, uint8_t r) {
        std::vector<std::pair<int, int>> out;
        auto list = index.Lookup(p, q, r);
        if (!list) return out;
        CandidateRange range = index.List(*list);
        for (uint32_t i = range.start; i < range.start + range.count; ++i)
            out.push_back({index.CandidateUnit(i), index.CandidatePosition(i)});
        return out;
    };
    // [sil k a sil] is unit 5, the only (sil, k, a) unit.
    EXPECT_EQ(candidates(kSilence, kConsonantK, kVowelA),
              (std::vector<std::pair<int, int>>{{5, 0}}));
    // (k, a, sil) through table B: [sil k a sil] at 1 and [sil V k a sil] at 2.
    EXPECT_EQ(
        candidates(kConsonantK, kVowelA, kSilence),
        (std::vector<std::pair<int, int>>{{5, 1}, {30, 2}, {55, 2}, {80, 2}, {105, 2}, {130, 2}}));
    // (a, k, a): [sil a k a sil] is unit 30.
    EXPECT_EQ(candidates(kVowelA, kConsonantK, kVowelA),
              (std::vector<std::pair<int, int>>{{30, 1}}));
    // At the end of the text a unit before silence serves.
    EXPECT_EQ(candidates(kConsonantK, kVowelA, kEndOfText),
              candidates(kConsonantK, kVowelA, kSilence));
    // Keys the voice lacks.
    EXPECT_FALSE(index.Lookup(kVowelA, kLastConsonant, kVowelA));   // p not recorded
    EXPECT_FALSE(index.Lookup(kConsonantK, kConsonantK, kVowelA));  // consonant before consonant
    EXPECT_FALSE(index.Lookup(kVowelA, kConsonantK, kMoraicN));
    // The end-of-text code was accepted as the third phoneme above, but as the first it finds
    // nothing.
    EXPECT_FALSE(index.Lookup(kEndOfText, kSilence, kSilence));
}

// Every neighbouring pair of a short text's phonemes has candidates:
// "カナ　ネコ、アサノ　ミセ。ムネ。".
TEST(VoiceFile, TestVoiceCoversAShortText) {
    const uint8_t sil = kSilence, a = kVowelA, i = kVowelI, u = kVowelU, e = kVowelE, o = kVowelO;
    const uint8_t k = kConsonantK, s = kConsonantS, n = kConsonantN, m = kConsonantM;
    const uint8_t phonemes[] = {sil, k, a, n, a, n, e,   k, o, sil, a, s,  a,
                                n,   o, m, i, s, e, sil, m, u, n,   e, sil};
    VoiceFile v(Voice());
    const ContextIndex& index = v.Index();
    for (size_t j = 0; j + 1 < std::size(phonemes); ++j) {
        uint8_t p = phonemes[j], q = phonemes[j + 1];
        // A consonant selects a row of table B, whose columns start at the first vowel; other
        // phonemes use table A. The subtractions make zero-based indexes, so a consonant in this
        // text must be followed by a code no lower than kVowelA.
        uint16_t entry = IsConsonant(p) ? index.EntryB(p - kFirstConsonant, q - kVowelA)
                                        : index.EntryA(p - kFirstCode, q - kFirstCode);
        EXPECT_NE(entry, kEntryEmpty) << j;
        // A pair right before a silence must also resolve as a full triple. At j = 7, for example,
        // k and o are followed by silence, so (k, o, sil) is looked up.
        if (j + 2 < std::size(phonemes) && phonemes[j + 2] == sil) {
            EXPECT_TRUE(index.Lookup(p, q, sil)) << j;
        }
    }
}

TEST(VoiceFile, CandidateListsAcrossTheWrap) {
    // More than 65535 candidates make the stored list ends wrap.
    VoiceFileBuilder b;
    std::vector<VoiceFileBuilder::Segment> sil(1), unit;
    sil[0].parts = {VoiceFileBuilder::Closure(16)};
    VoiceFileBuilder::Segment a;
    a.code = kVowelA;
    a.parts = {VoiceFileBuilder::Closure(16)};
    // Even places hold silence and odd ones the vowel. A unit of 255 segments has 253 places where
    // three phonemes follow each other, so 500 units give 126500 candidates. That is under 2 x
    // 65536, so the 16-bit ends wrap only once.
    for (int i = 0; i < 255; ++i) unit.push_back(i % 2 ? a : sil[0]);
    for (int u = 0; u < 500; ++u) b.AddUnit(unit);  // 500 x 253 candidates
    std::vector<uint8_t> bytes = b.Build();
    VoiceFile v(bytes);
    const ContextIndex& index = v.Index();
    EXPECT_GT(index.CandidateCount(), 65535u);
    // A wrap index below the list count means that a wrap was found among the lists.
    EXPECT_LT(index.WrapIndex(), index.ListCount());
    uint64_t total = 0;
    for (uint16_t k = 0; k < index.ListCount(); ++k) {
        CandidateRange r = index.List(k);
        // The lists must tile the candidates without gap or overlap: each one starts at the sum of
        // the counts before it, also past the wrap.
        EXPECT_EQ(r.start, total) << k;
        total += r.count;
    }
    EXPECT_EQ(total, index.CandidateCount());
    auto list = index.Lookup(kVowelA, kSilence, kVowelA);
    ASSERT_TRUE(list);
    // The vowel at 253 is left out because only one segment follows it, leaving 126 places per
    // unit.
    EXPECT_EQ(index.List(*list).count, 500u * 126);  // a at 1, 3, .., 251
}

TEST(VoiceFile, DecodesEveryEncoding) {
    // Linear samples must come back exactly. Mu-law rounds each sample to a code, so those cases
    // allow a margin.
    struct Case {
        WaveEncoding encoding;
        uint16_t leak;
        int tolerance;
    } cases[] = {
        {WaveEncoding::Linear16, 0, 0},
        {WaveEncoding::MuLaw, 0, 260},
        {WaveEncoding::MuLaw, 30000, 260},
        {WaveEncoding::MuLawReordered, 0, 260},
        {WaveEncoding::MuLawReordered, 20000, 260},
    };
    const std::vector<int16_t> expected = VowelPeriod(kVowelA);
    for (const Case& c : cases) {
        // A leak has at most five digits, so the sum shows both values: a leak of 20000 appears as
        // the encoding's number followed by 20000.
        SCOPED_TRACE(static_cast<int>(c.encoding) * 100000 + c.leak);
        TestVoiceOptions o;
        o.encoding = c.encoding;
        o.leak = c.leak;
        std::vector<uint8_t> bytes = TestVoiceBytes(o);
        VoiceFile v(bytes);
        WaveDecoder decoder(v.Header(), v.WaveData());
        Segment a = v.Units().ReadSegment(0, 1);  // [sil a sil]
        const SegmentPart& part = a.parts[0];
        std::vector<int16_t> out(part.length);
        // Offset and length count bytes of decoded 16-bit audio in every encoding, hence two per
        // sample. The ull suffix makes the product 64 bits wide.
        ASSERT_TRUE(decoder.Decode(part.waveOffset, 2ull * part.length, out));
        for (int i = 0; i < kVowelPeriod; ++i) ASSERT_NEAR(out[i], expected[i], c.tolerance) << i;
        // A period later in the part decodes the same.
        for (int i = 0; i < kVowelPeriod; ++i)
            ASSERT_NEAR(out[kVowelPeriod + i], expected[i], c.tolerance) << i;
    }
}

TEST(VoiceFile, DecodeRefusesStretchesOutsideTheDataOrTheBuffer) {
    for (WaveEncoding e : {WaveEncoding::Linear16, WaveEncoding::MuLaw}) {
        TestVoiceOptions o;
        o.encoding = e;
        std::vector<uint8_t> bytes = TestVoiceBytes(o);
        VoiceFile v(bytes);
        WaveDecoder decoder(v.Header(), v.WaveData());
        // Mu-law stores one byte per sample but decodes to two, so its valid range is twice the
        // stored size.
        uint64_t end = e == WaveEncoding::Linear16 ? v.WaveData().size() : 2 * v.WaveData().size();
        std::vector<int16_t> out(1 << 16);
        EXPECT_TRUE(decoder.Decode(0, 200, out));
        EXPECT_FALSE(decoder.Decode(end - 2, 4, out));
        // Adding 4 to this offset wraps round to 2 in 64 bits, so a check on the plain sum would
        // let it through.
        EXPECT_FALSE(decoder.Decode(UINT64_MAX - 1, 4, out));
        // 202 bytes are 101 samples, one more than the output span can take.
        EXPECT_FALSE(decoder.Decode(0, 202, std::span<int16_t>(out).first(100)));
        if (e == WaveEncoding::MuLaw) {
            // More than the decode buffer holds, though within the data.
            uint32_t room = v.Header().decodeBufferSize;
            // Makes sure the stretch lies within the data, so that the refusal below cannot come
            // from the data's end.
            ASSERT_LT(room + 2, end);
            EXPECT_TRUE(decoder.Decode(0, room, out));
            EXPECT_FALSE(decoder.Decode(0, room + 2, out));
        }
    }
}

TEST(VoiceFile, MuLawMatchesG711) {
    EXPECT_EQ(MuLawExpand(0xFF), 0);
    EXPECT_EQ(MuLawExpand(0x7F), 0);
    EXPECT_EQ(MuLawExpand(0x80), 32124);
    EXPECT_EQ(MuLawExpand(0x00), -32124);
    EXPECT_EQ(MuLawCompress(0), 0xFF);
    // Full scale is clipped to the outermost code, which expands to 32124 and not to 32767.
    EXPECT_EQ(MuLawCompress(32767), 0x80);
    EXPECT_EQ(MuLawCompress(-32768), 0x00);
    for (int c = 0; c < 256; ++c) {
        uint8_t code = static_cast<uint8_t>(c);
        // Code 0x7F expands to 0, which compresses to 0xFF, so it is the one code that does not
        // survive the round trip.
        if (code == 0x7F) continue;  // negative zero
        EXPECT_EQ(MuLawCompress(MuLawExpand(code)), code) << c;
        EXPECT_EQ(ReverseCodeBits(ReverseCodeBits(code)), code);
    }
}

// Every rule of the header, broken in turn.
TEST(VoiceFile, RefusesHeadersThatBreakARule) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> breakIt;
    } cases[] = {
        {"signature", [](auto& f) { f[kSignatureAt] = 0x81; }},
        {"big-endian", [](auto& f) { f[kFlagsAt] &= 0x7F; }},
        {"format level", [](auto& f) { f[kFormatLevelAt] = 2; }},
        {"version", [](auto& f) { f[kVersionAt] = 1; }},
        {"layout mark 84", [](auto& f) { f[kLayoutMark1At] = 3; }},
        {"sample rate 0", [](auto& f) { Put32(f, kSampleRateAt, 0); }},
        {"layout mark 85", [](auto& f) { f[kLayoutMark2At] = 4; }},
        {"encoding 2", [](auto& f) { f[kEncodingAt] = 2; }},
        {"encoding 4", [](auto& f) { f[kEncodingAt] = 4; }},
        {"255 bytes", [](auto& f) { f.resize(255); }},
        {"empty", [](auto& f) { f.clear(); }},
        {"index offset", [](auto& f) { Put32(f, kIndexOffsetAt, 0xFFFFFFF0); }},
        {"unit list offset", [](auto& f) { Put32(f, kUnitListOffsetAt, 0x7FFFFFFF); }},
        {"unit list length", [](auto& f) { Put32(f, kUnitListLengthAt, 0xFFFFFFFF); }},
        {"amplitude offset", [](auto& f) { Put32(f, kAmplitudeOffsetAt, 0xFFFFFFFF); }},
        {"amplitude length", [](auto& f) { Put32(f, kAmplitudeLengthAt, 0x10000000); }},
        {"segment offset", [](auto& f) { Put32(f, kSegmentOffsetAt, 0xFFFFFF00); }},
        {"segment length", [](auto& f) { Put32(f, kSegmentLengthAt, 0xFFFFFFFF); }},
        {"wave offset", [](auto& f) { Put32(f, kWaveOffsetAt, static_cast<uint32_t>(f.size())); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one broken field from hiding whether the next is
        // detected.
        std::vector<uint8_t> f = Voice();
        c.breakIt(f);
        ExpectRefused(f, c.name);
    }
}

// Every count, offset and length of the sections, broken in turn.
TEST(VoiceFile, RefusesCorruptSections) {
    // Measured on the intact voice, since the damaged copies could not be walked reliably. The
    // lambdas below capture it by reference.
    const Layout at(Voice());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> breakIt;
    } cases[] = {
        {"rows of table A", [&](auto& f) { Put16(f, at.index, 0xFFFF); }},
        {"rows of table B", [&](auto& f) { Put16(f, at.index + 2, 0xFFFF); }},
        {"no candidate lists", [&](auto& f) { Put16(f, at.listCount, 0); }},
        {"too many lists", [&](auto& f) { Put16(f, at.listCount, 0xFFFF); }},
        {"negative candidate count", [&](auto& f) { Put32(f, at.candidateCount, 0x80000000); }},
        {"candidate count", [&](auto& f) { Put32(f, at.candidateCount, 0x7FFFFFFF); }},
        {"leaf past the lists",
         [&](auto& f) { Put16(f, at.tableA + 2 * 60, kEntryLeaf | (at.lists & kEntryValueMask)); }},
        {"descent past table A", [&](auto& f) { Put16(f, at.tableA, kEntryDescendA | at.rowsA); }},
        {"descent past table B", [&](auto& f) { Put16(f, at.tableB, kEntryDescendB | at.rowsB); }},
        {"list end past the candidates",
         [&](auto& f) {
             // List ends are stored in 16 bits, so the value is cut down in the same way. The last
             // end should equal the candidate count, and here it is one too many.
             Put16(f, at.listEnds + 2 * (at.lists - 1), static_cast<uint16_t>(at.m + 1));
         }},
        {"list ends out of order", [&](auto& f) { Put16(f, at.listEnds, 0xFFF0); }},
        {"missing unit", [&](auto& f) { Put16(f, at.units, kTestVoiceUnits); }},
        {"position past the unit", [&](auto& f) { f[at.positions] = 255; }},
        {"unit count byte", [&](auto& f) { f[at.unitLists] = 255; }},
        {"phoneme code", [&](auto& f) { f[at.unitLists + 4] = 0xFC; }},
        {"segment offset",
         [&](auto& f) {
             // The word after the count byte packs the segment offset into its low 26 bits.
             // Setting them all gives the largest offset and leaves the phoneme code in the top
             // six bits alone.
             Put32(f, at.unitLists + 1, (LoadU32(f.data() + at.unitLists + 1) | 0x3FFFFFF));
         }},
        {"amplitude count", [&](auto& f) { f[at.amplitudes] = 2; }},
        {"part past the waveform",
         [&](auto& f) {
             // Unit 0's vowel is the first periods part: point it at the end.
             size_t head = at.segments + 4;
             // Only the offset bits change, so the part keeps its kind and flags. Two bytes before
             // the end leave room for a single 16-bit sample.
             Put32(f, head,
                   (LoadU32(f.data() + head) & ~kPartOffsetMask) |
                       static_cast<uint32_t>(f.size() - at.wave - 2));
         }},
        {"period count", [&](auto& f) { f[at.segments + 8] = 255; }},
        {"four parts",
         [&](auto& f) {
             // Chain the first segments (closure, periods, closure) into one.
             Put32(f, at.segments, LoadU32(f.data() + at.segments) | kPartMoreFlag);
             size_t head = at.segments + 4;
             Put32(f, head, LoadU32(f.data() + head) | kPartMoreFlag);
             // A periods part is a four-byte word, a count byte and two bytes per period, so the
             // third part begins 5 + 2 x kVowelPeriods bytes after it. With the flag set on three
             // parts in a row, the reader is led on to a fourth.
             size_t third = head + 5 + 2 * kVowelPeriods;
             Put32(f, third, LoadU32(f.data() + third) | kPartMoreFlag);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = Voice();
        c.breakIt(f);
        ExpectRefused(f, c.name);
    }
}

TEST(VoiceFile, RefusesEveryTruncation) {
    const std::vector<uint8_t>& full = Voice();
    const Layout at(full);
    // The tail padding is not referenced, so cuts into it leave a valid file.
    size_t used = full.size() - 2 * 1024;
    // Cuts at every byte through the header, tables and first 64 waveform bytes, then in steps of
    // 997. The step is odd, so later cuts fall on both even and odd sizes.
    for (size_t size = 0; size < used; size += size < at.wave + 64 ? 1 : 997) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + size);
        EXPECT_THROW(VoiceFile{cut}, VoiceFileError) << size;
    }
    // A file cut exactly at the padding still opens, which shows that the loop's limit is not set
    // too high.
    EXPECT_NO_THROW(VoiceFile{std::vector<uint8_t>(full.begin(), full.begin() + used)});
}

TEST(VoiceFile, RefusesCodedVoicesWithABadDecodeBufferSize) {
    TestVoiceOptions o;
    o.encoding = WaveEncoding::MuLaw;
    for (uint32_t size : {0u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> f = TestVoiceBytes(o);
        Put32(f, kDecodeBufferSizeAt, size);
        // Opening the file must succeed here: the decode buffer size is checked by WaveDecoder,
        // not by VoiceFile. The exported init must still report it as a voice-file error.
        VoiceFile v(f);
        EXPECT_THROW(WaveDecoder(v.Header(), v.WaveData()), VoiceFileError) << size;
        ExpectLibraryRefuses(f, "decode buffer size");
    }
}

// Random damage never reads out of bounds: the file is read or refused.
TEST(VoiceFile, SurvivesRandomDamage) {
    TestVoiceOptions o;
    o.tiny = true;
    const std::vector<uint8_t> clean = TestVoiceBytes(o);
    const uint32_t seed = kelva::testing::TestSeed();
    // Printed with any failure, so that the same damage can be generated again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> f = clean;
        int flips = 1 + static_cast<int>(rng() % 8);
        // The value is drawn before the position, because an assignment evaluates its right side
        // first. A byte may be hit twice or be given its old value, so a round can leave the file
        // readable.
        for (int i = 0; i < flips; ++i) f[rng() % f.size()] = static_cast<uint8_t>(rng());
        try {
            VoiceFile v(f);
            WaveDecoder d(v.Header(), v.WaveData());
            std::vector<int16_t> out(1 << 16);
            for (size_t u = 0; u < v.Units().UnitCount(); ++u)
                for (size_t s = 0; s < v.Units().SegmentCount(u); ++s) {
                    Segment seg = v.Units().ReadSegment(u, s);
                    // The result is ignored on purpose: a refused stretch is as acceptable as a
                    // decoded one, as long as no memory outside the buffers is touched.
                    for (int p = 0; p < seg.partCount; ++p)
                        d.Decode(seg.parts[p].waveOffset, 2ull * seg.parts[p].length, out);
                }
        } catch (const VoiceFileError&) {
            ++refused;
        }
    }
    // Guards against a test that proves nothing because no damage was ever noticed.
    EXPECT_GT(refused, 0);
}

TEST(VoiceFileBuilder, WritesTheFileItBuilds) {
    TempFolder dir;
    VoiceFileBuilder b = MakeTestVoice({.tiny = true});
    std::string path = dir.File("voice.dic");
    b.Write(path);
    b.Write(path);  // replaces
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, b.Build());
    // Write does not create missing folders; it throws instead.
    EXPECT_THROW(b.Write(dir.File("missing/voice.dic")), std::runtime_error);
}
