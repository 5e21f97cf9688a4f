// Fuzzes the user-dictionary text reader and what works on its result:
// the input follows a valid header (or, with its first byte odd, is the
// whole file). Whatever compiles must index, search, write back and
// compile again to the same records.
#include <cstdlib>
#include <string>
#include <vector>

#include "user_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    using namespace kelva::lgproc;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = data[0] & 1 ? body : "[LinguisticDictionary]\r\n" + body;
    std::vector<uint8_t> records;
    if (CompileUserDictionary(text, records) < 0) return 0;

    const BucketIndex index = BuildBucketIndex(records);
    if (index.count > UserDictionaryView::kMaxBuckets ||
        index.starts[size_t(index.count)] != records.size())
        std::abort();
    UserDictionaryView view;
    view.words = records;
    view.bucketCount = index.count;
    view.firstChars = index.firstChars;
    view.starts = index.starts;
    StoredWord w;
    for (size_t offset = 0; ReadStoredWord(records, offset, w); offset += w.length) {
        bool found = false;
        ForEachUserPrefixWord(view, w.surface, [&](const UserWord& u) {
            found = found || (u.posCode == w.code && u.surface.size() == 2 * w.surface.size());
            return true;
        });
        if (!found) std::abort();
        if (!FindWordPosition(records, {w.surface, w.reading, w.code}).found) std::abort();
    }
    NormalWord all;
    if (NormaliseWord("", "", 0, WordMode::kSearch, all) != 0) std::abort();
    (void)SearchUserDictionary(records, all);

    std::string back;
    if (!WriteUserDictionaryText(records, back)) return 0;
    std::vector<uint8_t> again;
    const int r = CompileUserDictionary(back, again);
    if ((records.empty() ? r != 0 : r < 0) || again != records) std::abort();
    return 0;
}
