/*
 * Turns recorded units into the bytes of a voice file. AddUnit packs each unit as it comes: its
 * samples go onto one shared waveform, its part records onto one shared list, and the unit keeps
 * codes, amplitudes, record offsets and a sample count. Build then lays the sections out behind
 * the header, encoding the waveform and deriving the context index from the units' phoneme
 * sequences. Encoding and leak are applied there, so setters and AddUnit may be called in any
 * order. Build leaves the builder unchanged and can be repeated.
 */
#include "voice_file_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <stdexcept>
#include <tuple>

#include "mu_law.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace kelva::synthe {

using namespace voice_format;

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    kelva::platform::AppendLe16(out, v);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    kelva::platform::AppendLe32(out, v);
}

void SetU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    kelva::platform::StoreLe16(out.data() + at, v);
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    kelva::platform::StoreLe32(out.data() + at, v);
}

bool IsCodedEncoding(WaveEncoding e) {
    return e != WaveEncoding::Linear16;
}

}  // namespace

// A closure has a length but no samples; AddUnit stores the length where other parts hold their
// waveform offset.
VoiceFileBuilder::Part VoiceFileBuilder::Closure(uint16_t length) {
    Part p;
    p.kind = PartKind::Closure;
    p.closureLength = length;
    return p;
}

VoiceFileBuilder::Part VoiceFileBuilder::Stretch(PartKind kind, std::vector<int16_t> samples) {
    Part p;
    p.kind = kind;
    p.samples = std::move(samples);
    return p;
}

// Nothing is checked here: AddUnit throws unless the lengths add up to the sample count and number
// at most 255.
VoiceFileBuilder::Part VoiceFileBuilder::Periods(std::vector<int16_t> samples,
                                                 std::vector<uint16_t> periodLengths) {
    Part p;
    p.kind = PartKind::Periods;
    p.samples = std::move(samples);
    p.periodLengths = std::move(periodLengths);
    return p;
}

VoiceFileBuilder& VoiceFileBuilder::SampleRate(uint32_t rate) {
    sampleRate_ = rate;
    return *this;
}

VoiceFileBuilder& VoiceFileBuilder::VoiceBits(uint8_t bits) {
    // Bits outside the mask are dropped, since Build ORs this value into the flags byte beside the
    // byte-order flag.
    voiceBits_ = bits & kVoiceBitsMask;
    return *this;
}

VoiceFileBuilder& VoiceFileBuilder::Encoding(WaveEncoding encoding, uint16_t leak) {
    encoding_ = encoding;
    leak_ = leak;
    return *this;
}

// Levels are stored as scaled integers; VoiceDictionary divides by the same scale to get Hz back.
VoiceFileBuilder& VoiceFileBuilder::PitchLevels(const std::array<double, kPitchLevelCount>& hz) {
    for (int i = 0; i < kPitchLevelCount; ++i)
        pitchLevels_[i] = static_cast<uint16_t>(std::lround(hz[i] * kPitchLevelScale));
    return *this;
}

VoiceFileBuilder& VoiceFileBuilder::CreationDate(std::string_view text) {
    // Longer text is cut one byte short of the field, so the zero-filled header always leaves a
    // terminating zero.
    creationDate_ = std::string(text.substr(0, kCreationDateSize - 1));
    return *this;
}

VoiceFileBuilder& VoiceFileBuilder::AmplitudeModel(
    const std::array<double, kAmplitudeModelPhonemes>& intercepts,
    const std::array<double, kAmplitudeModelPhonemes>& slopes) {
    // One byte in steps of 20: 1650 / 20 = 82.5 is stored as 83. Negative values become 0 and
    // those above 5100 become 255.
    auto stored = [](double v) {
        return static_cast<uint8_t>(std::clamp<long>(std::lround(v / 20), 0, 255));
    };
    for (int i = 0; i < kAmplitudeModelPhonemes; ++i) {
        amplitudeIntercepts_[i] = stored(intercepts[i]);
        amplitudeSlopes_[i] = stored(slopes[i]);
    }
    return *this;
}

VoiceFileBuilder& VoiceFileBuilder::TailPadding(uint32_t samples) {
    tailPadding_ = samples;
    return *this;
}

void VoiceFileBuilder::AppendSamples(const std::vector<int16_t>& samples) {
    // Build restarts its model of the decoder's filter at these positions. An empty part records
    // the same start as the part after it.
    partStarts_.push_back(static_cast<uint32_t>(wave_.size()));
    wave_.insert(wave_.end(), samples.begin(), samples.end());
}

size_t VoiceFileBuilder::AddUnit(const std::vector<Segment>& segments) {
    if (units_.size() >= kMaxUnits) throw std::length_error("more than 1024 units");
    if (segments.empty() || segments.size() > 255)
        throw std::invalid_argument("a unit holds 1 to 255 segments");
    Unit unit;
    unit.samples = 0;
    for (const Segment& seg : segments) {
        if (!IsPhonemeCode(seg.code)) throw std::invalid_argument("unknown phoneme code");
        if (seg.parts.empty() || seg.parts.size() > kMaxPartsPerSegment)
            throw std::invalid_argument("a segment holds 1 to 3 parts");
        // The record offset shares a 32-bit word with the phoneme code in the unit list, so it
        // must fit below the code's bits.
        if (segmentRecords_.size() > kSegmentOffsetMask)
            throw std::length_error("segment records too long");
        unit.segments.push_back(
            {seg.code, seg.amplitude, static_cast<uint32_t>(segmentRecords_.size())});
        for (size_t i = 0; i < seg.parts.size(); ++i) {
            const Part& part = seg.parts[i];
            // The head word holds the part's kind, a flag when another part follows, and in the
            // low bits a closure length or a waveform offset. Of three parts, the first two carry
            // the flag.
            uint32_t head = (static_cast<uint32_t>(part.kind) << kPartKindShift);
            if (i + 1 < seg.parts.size()) head |= kPartMoreFlag;
            if (part.kind == PartKind::Closure) {
                PutU32(segmentRecords_, head | part.closureLength);
                continue;
            }
            // Counted at two bytes a sample whatever the encoding, so sample 1000 is at 2000 even
            // when coded data stores it at byte 1000. VoiceFile doubles the size of coded data to
            // match.
            uint64_t offset = 2ull * wave_.size();  // bytes of 16-bit samples
            if (offset > kPartOffsetMask) throw std::length_error("waveform data too long");
            PutU32(segmentRecords_, head | static_cast<uint32_t>(offset));
            if (part.kind == PartKind::Periods) {
                // The record holds the count in a single byte.
                if (part.periodLengths.size() > 255)
                    throw std::invalid_argument("too many periods");
                uint64_t sum =
                    std::accumulate(part.periodLengths.begin(), part.periodLengths.end(), 0ull);
                if (sum != part.samples.size())
                    throw std::invalid_argument("periods do not add up to the samples");
                segmentRecords_.push_back(static_cast<uint8_t>(part.periodLengths.size()));
                for (uint16_t len : part.periodLengths) PutU16(segmentRecords_, len);
            } else {
                if (part.samples.size() > 0xFFFF) throw std::invalid_argument("stretch too long");
                PutU16(segmentRecords_, static_cast<uint16_t>(part.samples.size()));
            }
            AppendSamples(part.samples);
            unit.samples += static_cast<uint32_t>(part.samples.size());
        }
    }
    units_.push_back(std::move(unit));
    return units_.size() - 1;
}

// Every position of every unit with a phoneme after it is a candidate
// under (p, q, r), r being the end of text where the unit ends after q, so
// that every pair a unit holds can be found. The first level names a row
// of table A per (p, q); that row's column r holds the list.
std::vector<uint8_t> VoiceFileBuilder::BuildIndex() const {
    using Key = std::tuple<uint8_t, uint8_t, uint8_t>;
    // The sorted map keeps the output the same for the same units: lists are numbered in (p, q, r)
    // order, and candidates within a list run by unit, then by position.
    std::map<Key, std::vector<std::pair<uint16_t, uint8_t>>> lists;
    for (size_t u = 0; u < units_.size(); ++u) {
        const auto& segs = units_[u].segments;
        // A unit k, a, s gives (k, a, s) at position 0 and (a, s, end of text) at position 1. A
        // unit of one segment gives nothing.
        for (size_t e = 0; e + 1 < segs.size(); ++e) {
            uint8_t p = segs[e].code, q = segs[e + 1].code;
            uint8_t r = e + 2 < segs.size() ? segs[e + 2].code : kEndOfText;
            bool firstLevelA = p >= kSilence && p < kFirstConsonant;
            bool firstLevelB = IsConsonant(p) && q >= kVowelA && q <= kDevoicedU;
            // The first level has no cell for a consonant followed by anything but a vowel, voiced
            // or devoiced, so such positions are left out.
            if (!firstLevelA && !firstLevelB) continue;
            lists[{p, q, r}].push_back({static_cast<uint16_t>(u), static_cast<uint8_t>(e)});
        }
    }
    // Table A opens with its first-level rows; the second-level rows are appended behind them, so
    // their numbers start at kFirstLevelRowsA.
    std::vector<uint16_t> tableA(kFirstLevelRowsA * kCodeCount, kEntryEmpty);
    std::vector<uint16_t> tableB(kConsonantCount * kColumnsB, kEntryEmpty);
    std::map<std::pair<uint8_t, uint8_t>, uint16_t> rows;  // (p, q) -> second-level row of A
    std::vector<uint64_t> ends;
    std::vector<uint16_t> units;
    std::vector<uint8_t> positions;
    for (const auto& [key, candidates] : lists) {
        auto [p, q, r] = key;
        // The row count before growing is the new row's number. For a pair already seen,
        // try_emplace keeps the old row and ignores this value.
        auto [it, isNew] =
            rows.try_emplace({p, q}, static_cast<uint16_t>(tableA.size() / kCodeCount));
        if (isNew) {
            if (it->second > kEntryValueMask) throw std::length_error("too many index rows");
            tableA.resize(tableA.size() + kCodeCount, kEntryEmpty);
            // Table B holds first-level entries alone: its descents also lead to rows of table A.
            uint16_t descent = static_cast<uint16_t>(kEntryDescendA | it->second);
            if (p < kFirstConsonant)
                tableA[(p - kFirstCode) * kCodeCount + (q - kFirstCode)] = descent;
            else
                tableB[(p - kFirstConsonant) * kColumnsB + (q - kVowelA)] = descent;
        }
        // The number of ends so far is this list's own number, which has to fit beside the entry's
        // flag bits.
        if (ends.size() > kEntryValueMask) throw std::length_error("too many candidate lists");
        tableA[it->second * kCodeCount + (r - kFirstCode)] =
            static_cast<uint16_t>(kEntryLeaf | ends.size());
        for (auto [u, e] : candidates) {
            units.push_back(u);
            positions.push_back(e);
        }
        // Ends are running totals and exclusive: lists of 3 and 2 candidates give ends 3 and 5,
        // and the second list covers candidates 3 and 4.
        ends.push_back(units.size());
    }
    if (ends.empty()) ends.push_back(0);  // the format needs one list
    // Beyond this total, even an end stored less the wrap would not fit in 16 bits.
    if (units.size() > 0xFFFFull + kListEndWrap) throw std::length_error("too many candidates");

    // Ends past 65535 are stored less 65500 from the first list that
    // crosses; with no crossing the wrap index lies past the last list.
    size_t wrap = ends.size();
    // Ends only grow, so one index is enough to tell the two ranges apart. Ends 65530 and 65540
    // are stored as 65530 and 40, with wrap index 1.
    for (size_t k = 0; k < ends.size(); ++k)
        if (ends[k] > 0xFFFF) {
            wrap = k;
            break;
        }
    std::vector<uint8_t> out;
    PutU16(out, static_cast<uint16_t>(tableA.size() / kCodeCount));
    PutU16(out, kConsonantCount);
    for (uint16_t v : tableA) PutU16(out, v);
    for (uint16_t v : tableB) PutU16(out, v);
    PutU16(out, static_cast<uint16_t>(ends.size()));
    PutU16(out, static_cast<uint16_t>(std::min<size_t>(wrap, 0xFFFF)));
    for (size_t k = 0; k < ends.size(); ++k)
        PutU16(out, static_cast<uint16_t>(k >= wrap ? ends[k] - kListEndWrap : ends[k]));
    PutU32(out, static_cast<uint32_t>(units.size()));
    for (uint16_t u : units) PutU16(out, u);
    // Positions run parallel to the unit numbers written before them, one byte each, so both must
    // keep the same order.
    out.insert(out.end(), positions.begin(), positions.end());
    return out;
}

std::vector<uint8_t> VoiceFileBuilder::Build() const {
    std::vector<uint8_t> unitLists, amplitudes;
    uint32_t largestUnit = 0;
    // Both lists take the same shape, a count byte and then one entry per segment: a unit of 3
    // segments takes 13 bytes in the unit list and 7 in the amplitudes.
    for (const Unit& unit : units_) {
        unitLists.push_back(static_cast<uint8_t>(unit.segments.size()));
        amplitudes.push_back(static_cast<uint8_t>(unit.segments.size()));
        for (const BuiltSegment& s : unit.segments) {
            PutU32(unitLists, (static_cast<uint32_t>(s.code - kFirstCode) << kSegmentCodeShift) |
                                  s.recordOffset);
            PutU16(amplitudes, s.amplitude);
        }
        // Sizes the decode buffer for coded encodings at two bytes a sample: a largest unit of
        // 5000 samples asks for 10000 bytes.
        largestUnit = std::max(largestUnit, unit.samples);
    }

    std::vector<uint8_t> wave;
    size_t totalSamples = wave_.size() + tailPadding_;
    if (!IsCodedEncoding(encoding_)) {
        for (int16_t s : wave_) PutU16(wave, static_cast<uint16_t>(s));
        wave.resize(2 * totalSamples, 0);
    } else {
        // Codes chosen against the decoder's leak filter, which starts
        // afresh with each run of samples that one decode reads.
        size_t nextStart = 0;
        // Holds the sample the decoder will have produced, not the recorded one, so that coding
        // errors are seen and corrected by the next code.
        int64_t previous = 0;
        for (size_t i = 0; i < wave_.size(); ++i) {
            if (nextStart < partStarts_.size() && partStarts_[nextStart] == i) {
                previous = 0;
                while (nextStart < partStarts_.size() && partStarts_[nextStart] == i) ++nextStart;
            }
            // Takes off what the filter will add back. With a leak of 32768, a previous output of
            // 1000 and a sample of 1200, the code has to carry 1200 - 500 = 700.
            int64_t wanted = wave_[i] - (static_cast<int64_t>(leak_) * previous) / 65536;
            // The difference of two 16-bit values can leave the 16-bit range, so it is clamped
            // before the cast.
            uint8_t code =
                MuLawCompress(static_cast<int16_t>(std::clamp<int64_t>(wanted, -32768, 32767)));
            // Repeats the decoder's step with the code just chosen; it must use the same leak term
            // and clamp as the decoder, or the two drift apart within a part.
            int64_t y = MuLawExpand(code) + (static_cast<int64_t>(leak_) * previous) / 65536;
            previous = std::clamp<int64_t>(y, -32768, 32767);
            // Bit reversal affects just the stored byte; the filter above works on the plain code.
            wave.push_back(encoding_ == WaveEncoding::MuLawReordered ? ReverseCodeBits(code)
                                                                     : code);
        }
        wave.resize(totalSamples, encoding_ == WaveEncoding::MuLawReordered
                                      ? ReverseCodeBits(kMuLawSilence)
                                      : kMuLawSilence);
    }

    std::vector<uint8_t> index = BuildIndex();
    std::vector<uint8_t> file(kHeaderSize, 0);
    // Returns the section's offset counted from the end of the header, which is how VoiceFile
    // reads it.
    auto append = [&](const std::vector<uint8_t>& section) {
        uint64_t offset = file.size() - kHeaderSize;
        if (offset > 0xFFFFFFFFull) throw std::length_error("voice file too large");
        // Grown and then copied into: GCC 12 at -O3 misreads an insert at the end
        // of the fixed-size header as writing past it.
        const size_t at = file.size();
        file.resize(at + section.size());
        if (!section.empty()) std::memcpy(file.data() + at, section.data(), section.size());
        return static_cast<uint32_t>(offset);
    };
    file[kSignatureAt] = kSignature;
    file[kFlagsAt] = static_cast<uint8_t>(kLittleEndianFlag | voiceBits_);
    file[kFormatLevelAt] = kFormatLevel;
    file[kVersionAt] = kMinVersion;
    // append may reallocate the file, which is harmless here: SetU32 takes the vector by reference
    // and fetches its data pointer after append has returned.
    SetU32(file, kIndexOffsetAt, append(index));
    SetU32(file, kUnitListLengthAt, static_cast<uint32_t>(unitLists.size()));
    SetU32(file, kUnitListOffsetAt, append(unitLists));
    SetU32(file, kAmplitudeLengthAt, static_cast<uint32_t>(amplitudes.size()));
    SetU32(file, kAmplitudeOffsetAt, append(amplitudes));
    SetU32(file, kSegmentLengthAt, static_cast<uint32_t>(segmentRecords_.size()));
    SetU32(file, kSegmentOffsetAt, append(segmentRecords_));
    // The waveform must be the last section, because the reader takes everything from its offset
    // to the end of the file as waveform data.
    SetU32(file, kWaveOffsetAt, append(wave));
    SetU32(file, kSampleRateAt, sampleRate_);
    std::copy(creationDate_.begin(), creationDate_.end(), file.begin() + kCreationDateAt);
    file[kLayoutMark1At] = kLayoutMark1;
    file[kLayoutMark2At] = kLayoutMark2;
    file[kEncodingAt] = static_cast<uint8_t>(encoding_);
    for (int i = 0; i < kPitchLevelCount; ++i)
        SetU16(file, kPitchLevelsAt + 2 * i, pitchLevels_[i]);
    SetU16(file, kLeakAt, leak_);
    std::copy(amplitudeIntercepts_.begin(), amplitudeIntercepts_.end(),
              file.begin() + kAmplitudeInterceptsAt);
    std::copy(amplitudeSlopes_.begin(), amplitudeSlopes_.end(), file.begin() + kAmplitudeSlopesAt);
    // One decode reads at most one unit.
    SetU32(file, kDecodeBufferSizeAt,
           IsCodedEncoding(encoding_) ? std::max(2u * largestUnit, 2u) : 0);
    return file;
}

// The whole file is built in memory first, so a throw from Build leaves whatever is at the path
// untouched.
void VoiceFileBuilder::Write(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    kelva::platform::ReplaceFileOrThrow(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kelva::synthe
