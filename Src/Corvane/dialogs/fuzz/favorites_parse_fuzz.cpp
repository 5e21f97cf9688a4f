// Any bytes as either favourites file: every record has a value per key,
// no value holds a line feed, and the pages of a group come out sorted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogs/favorite_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelva::dialogs;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CFavoriteList list;
    list.SetMessageFunction(nullptr);
    // Both key sets read the same bytes into one list, groups first, so the pages arrive in a list
    // that may already hold groups.
    for (const auto* keys : {&FavoriteGroupKeys(), &FavoritePageKeys()}) {
        ParsedRecords parsed = ParseFavoriteRecords(text, *keys);
        size_t total = 0;
        for (const auto& record : parsed.records) {
            // The fixed indices r[0] to r[4] below rely on this.
            if (record.size() != keys->size()) __builtin_trap();
            for (const auto& value : record) {
                if (value.find('\n') != std::string::npos) __builtin_trap();
                total += value.size();
            }
        }
        // Values are pieces of the input, so together they cannot be longer than it.
        if (total > size) __builtin_trap();
        for (const auto& r : parsed.records) {
            if (keys == &FavoriteGroupKeys())
                list.AddGroup({r[0], r[1], r[2], {}}, list.GroupCount());
            else
                list.AddPage({r[0], r[1], r[2], r[3], r[4]});
        }
    }
    // Only a result above 0 is a failure, so pages with equal names may stand side by side.
    for (const auto& group : list.Groups())
        for (size_t i = 1; i < group.pages.size(); ++i)
            if (CompareFavoriteNames(group.pages[i - 1].name, group.pages[i].name) > 0)
                __builtin_trap();
    // New ids must keep their eight characters whatever ids the input brought in.
    if (list.NewGroupId().size() != 8 || list.NewPageId().size() != 8) __builtin_trap();
    return 0;
}
