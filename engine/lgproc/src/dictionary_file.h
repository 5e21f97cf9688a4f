// A language dictionary file (the system dictionary or an extra one),
// mapped read-only. Every offset and size in the file is checked against
// the file before use. Read-only after opening: safe to share between
// threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary_tables.h"
#include "sjis_char.h"
#include "unit_arena.h"
#include "word_record.h"

namespace kelva::platform {
class MappedView;
}

namespace kelva::lgproc {

class DictionaryFile {
  public:
    static constexpr size_t kHeaderSize = 92;
    static constexpr uint8_t kKindSystem = 1;
    static constexpr uint8_t kKindExtra = 4;

    DictionaryFile();
    ~DictionaryFile();
    DictionaryFile(const DictionaryFile&) = delete;
    DictionaryFile& operator=(const DictionaryFile&) = delete;

    bool Map(std::string_view path);
    // Uses bytes held by the caller (which must outlive this object).
    void Attach(std::span<const uint8_t> bytes);
    void Unmap();
    bool IsMapped() const { return !bytes_.empty(); }

    // True when the header is well formed and its index lies in the file.
    bool CheckHeader();
    uint8_t Kind() const { return header_[1]; }
    bool IsSystem() const { return Kind() == kKindSystem; }
    bool IsExtra() const { return Kind() == kKindExtra; }
    // Word kind of the entries: 2 system, 3 extra.
    uint8_t WordKind() const { return IsSystem() ? kWordSystem : kWordExtra; }

    // The bytes of c's bucket; empty when c has none.
    std::span<const uint8_t> Bucket(SjisChar c) const;
    // The phrase section; empty when the header names none or it does not
    // lie in the file.
    std::span<const uint8_t> PhraseSection() const;
    // True when the header gives a phrase section at all (a dictionary made
    // from a lexicon without phrases has none).
    bool HasPhraseSection() const;

    struct Match {
        WordRecord* word;
        int length;  // characters
    };
    // The entries that match text from its start (text[0] is the position's
    // character, the rest of the unit follows). Returns 0 or -3 (arena full).
    int Lookup(std::u16string_view text, int signMode, UnitArena& arena, std::vector<Match>& out,
               const DictionaryTables& tables = BuiltInTables()) const;

  private:
    std::unique_ptr<kelva::platform::MappedView> mapping_;
    std::span<const uint8_t> bytes_;
    std::array<uint8_t, kHeaderSize> header_{};
    bool checked_ = false;
    int columns_ = 189;
    std::span<const uint8_t> index_;
};

// Bucket number of c in an index of the given column count, or -1.
int BucketNumber(SjisChar c, int columns);

}  // namespace kelva::lgproc
