// Steps of an insert or delete that both trie forms share: checks, the
// record block of a new key, tail entries and records added to a key.
#pragma once

#include <cstdint>
#include <vector>

#include "walk.h"

namespace kelva::trie {

// The update checks in their order (mode, key, record, index form).
bool CheckUpdate(tp* h, const char* key, const void* record, Key* parsed);
// A one-record block for a new key.
std::vector<uint8_t> NewBlock(const tp* h, const uint8_t* record);
// Appends a tail entry (the string with its NUL when withString, then the
// block) at the first unused position; returns that position or 0.
uint32_t AppendEntry(tp* h, const char* str, size_t len, bool withString,
                     const std::vector<uint8_t>& block);
// Adds a record to an existing key; its entry moves to the end of the tail.
bool AddRecord(tp* h, uint32_t leaf, uint32_t blockPos, const Key& key, const uint8_t* given);
// Commits on success, else rolls back; the result of the update.
bool Finish(tp* h, bool ok);

// The form's steps for a new key: a branch where a transition is missing,
// a split where a leaf's tail string differs.
using BranchFn = bool (*)(tp* h, uint32_t node, size_t chars, const Key& key,
                          const uint8_t* record);
using SplitFn = bool (*)(tp* h, uint32_t leaf, size_t chars, uint32_t tailPos, const Key& key,
                         const uint8_t* record);
// One insertion: checks, the walk, then a branch, a split or a record
// added to the key; committed or rolled back as a whole.
int Insert(tp* h, const char* key, const void* record, bool clct, BranchFn branch, SplitFn split);

// The compressed trie's next base-search start from p0: past stretches of
// base_num elements that hold no more than skip_num free words.
uint32_t ClctSkip(const tp* h, uint32_t p0);

}  // namespace kelva::trie
