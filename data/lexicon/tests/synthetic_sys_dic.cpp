/*
 * Turns a token list into the bytes of a lexicon: the tokens are sorted, their distinct surfaces
 * go into a trie, and Place flattens that trie into the double array. A key's end marker holds the
 * index of its first token and the number of its tokens, so the token records have to be written
 * in the same sorted order. The records in turn hold byte offsets into the features. All three
 * parts are built first, because the header in front of them states their sizes.
 */
#include "synthetic_sys_dic.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/byte_order.h"

namespace kelva::data::testing {

namespace {

struct TrieNode {
    std::map<uint8_t, std::unique_ptr<TrieNode>> children;
    bool terminal = false;
    uint32_t value = 0;  // first token << 8 | count
};

struct DoubleArray {
    std::vector<int32_t> base{0};
    std::vector<uint32_t> check{0};
    std::vector<bool> used{true};
    // Bases already given to a node. They must be unique because check holds the base: two nodes
    // sharing one would accept each other's children.
    std::vector<bool> baseTaken{false};
    void Grow(size_t n) {
        if (n <= base.size()) return;
        base.resize(n, 0), check.resize(n, 0), used.resize(n, false), baseTaken.resize(n, false);
    }
    bool Free(size_t i) {
        Grow(i + 1);
        return !used[i];
    }
    // Places the node at unit s: its children at base + c + 1, its end
    // marker at base itself.
    void Place(const TrieNode& node, size_t s) {
        // For the single surface "a" (byte 97) the root gets base 1 and its child unit 1 + 97 + 1
        // = 99. That child finds base 1 taken and gets 2, with its end marker in unit 2.
        int32_t b = 1;
        for (;; ++b) {
            Grow(size_t(b) + 1);
            if (baseTaken[size_t(b)]) continue;
            if (node.terminal && !Free(size_t(b))) continue;
            bool fits = true;
            for (const auto& [c, child] : node.children)
                if (!Free(size_t(b) + c + 1)) fits = false;
            if (fits) break;
        }
        baseTaken[size_t(b)] = true;
        base[s] = b;
        if (node.terminal) {
            used[size_t(b)] = true;
            check[size_t(b)] = uint32_t(b);
            // Negative even for value 0, so an end marker can't be mistaken for a node's base,
            // which is at least 1. Index 2 with count 1 gives 2 * 256 + 1 = 513, stored as -514.
            base[size_t(b)] = -int32_t(node.value) - 1;
        }
        for (const auto& [c, child] : node.children) {
            used[size_t(b) + c + 1] = true;
            check[size_t(b) + c + 1] = uint32_t(b);
        }
        // Runs only after all siblings are reserved, or a descendant could settle in a unit that a
        // later sibling needs.
        for (const auto& [c, child] : node.children) Place(*child, size_t(b) + c + 1);
    }
};

}  // namespace

std::vector<uint8_t> BuildSysDic(const std::vector<SyntheticToken>& tokens) {
    // Tokens grouped by surface, keys in byte order.
    std::vector<SyntheticToken> sorted = tokens;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.surface < b.surface; });
    TrieNode root;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j].surface == sorted[i].surface) ++j;
        TrieNode* node = &root;
        for (char c : sorted[i].surface) {
            auto& child = node->children[uint8_t(c)];
            if (!child) child = std::make_unique<TrieNode>();
            node = child.get();
        }
        node->terminal = true;
        // The count has the low eight bits, so a surface may have at most 255 tokens.
        node->value = uint32_t(i) << 8 | uint32_t(j - i);
        i = j;
    }
    DoubleArray array;
    array.Place(root, 0);

    std::vector<uint8_t> units, tokenBytes, features;
    for (size_t i = 0; i < array.base.size(); ++i) {
        kelva::platform::AppendLe32(units, uint32_t(array.base[i]));
        kelva::platform::AppendLe32(units, array.check[i]);
    }
    for (const auto& t : sorted) {
        kelva::platform::AppendLe16(tokenBytes, 1);
        kelva::platform::AppendLe16(tokenBytes, 2);
        kelva::platform::AppendLe16(tokenBytes, 3);
        kelva::platform::AppendLe16(tokenBytes, uint16_t(t.cost));
        // The offset is taken before the text is appended; the zero byte added below marks where
        // the text ends.
        kelva::platform::AppendLe32(tokenBytes, uint32_t(features.size()));
        kelva::platform::AppendLe32(tokenBytes, 0);
        features.insert(features.end(), t.features.begin(), t.features.end());
        features.push_back(0);
    }
    std::vector<uint8_t> out;
    const uint32_t header[10] = {0xE954A1B6u,
                                 102,
                                 0,
                                 uint32_t(sorted.size()),
                                 3,
                                 3,
                                 uint32_t(units.size()),
                                 uint32_t(tokenBytes.size()),
                                 uint32_t(features.size()),
                                 0};
    for (uint32_t v : header) kelva::platform::AppendLe32(out, v);
    char charset[32] = "UTF-8";
    out.insert(out.end(), charset, charset + 32);
    out.insert(out.end(), units.begin(), units.end());
    out.insert(out.end(), tokenBytes.begin(), tokenBytes.end());
    out.insert(out.end(), features.begin(), features.end());
    return out;
}

}  // namespace kelva::data::testing
