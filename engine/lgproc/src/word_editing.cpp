/*
 * Carries out the word commands of the library: registering, erasing and searching words in a user
 * dictionary file or in the context's lexicon, and exchanging the loaded set of dictionaries. The
 * three file commands share EditDictionary, which checks and marks the dictionary under the
 * context lock, lets Work handle records and file without that lock, then takes it back to update
 * the shared copy and clear the marks. The lexicon commands need no file: they normalise the word
 * and pass it to the lexicon.
 */
#include "word_editing.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "analysis_context.h"
#include "lng_codes.h"
#include "platform/file_io.h"
#include "platform/full_path.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "user_slots.h"

namespace kelva::lgproc {

namespace {

enum class Edit { kRegister, kErase, kPickup };

bool Ready(const AnalysisContext* c) {
    return c && c->initFlag == 1;
}

std::string_view Text(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

int Normalised(const LNG_WORDPARAM& word, WordMode mode, NormalWord& out) {
    return NormaliseWord(Text(word.surface), Text(word.reading), word.type, mode, out);
}

// Hands out a copy of the records; false when memory ran out.
bool HandOut(const std::vector<LNG_WORDRECORD>& found, LNG_WORDPARAM& word) {
    word.count = 0;
    word.records = nullptr;
    // Finding nothing is a success with a count of 0 and no block.
    if (found.empty()) return true;
    auto* records =
        static_cast<LNG_WORDRECORD*>(std::malloc(found.size() * sizeof(LNG_WORDRECORD)));
    // The block comes from malloc and passes to the caller with the records pointer, so it has to
    // be released with free.
    if (!records) return false;
    std::memcpy(records, found.data(), found.size() * sizeof(LNG_WORDRECORD));
    word.records = records;
    word.count = int(found.size());
    return true;
}

// The work on a dictionary's records and file, done without the lock.
// records holds the current records and gets the new ones; changed tells
// whether they differ.
int Work(Edit edit, const std::string& path, bool loaded, std::vector<uint8_t>& records,
         LNG_WORDPARAM& word, bool& changed) {
    changed = false;
    // A read-only file is refused before anything else is checked.
    if (edit != Edit::kPickup && kelva::platform::PathExists(path) &&
        !kelva::platform::CanWriteFile(path))
        return kLngWrite;
    bool newFile = false;
    if (!loaded) {
        std::error_code ec;
        std::optional<std::string> text = kelva::platform::ReadWholeFile(path, ec);
        if (!text) {
            // Only registering may go on without a file, and only if the file does not exist. One
            // that exists but cannot be read is an error, or it would be replaced by a new one.
            if (edit != Edit::kRegister || ec != std::errc::no_such_file_or_directory)
                return kLngDictionary;
            newFile = true;
        } else if (int r = CompileUserDictionary(*text, records); r < 0) {
            return r;
        }
    }
    if (edit == Edit::kPickup) {
        NormalWord search;
        // A search ends here without writing, so changed stays false and the shared copy is left
        // alone.
        if (int r = Normalised(word, WordMode::kSearch, search)) return r;
        return HandOut(SearchUserDictionary(records, search), word) ? kLngOk : kLngMemory;
    }

    NormalWord w;
    // Registering an entirely blank word into a file that does not exist creates a dictionary
    // without words.
    const bool headerOnly =
        newFile && Text(word.surface).empty() && Text(word.reading).empty() && word.type == 0;
    if (!headerOnly) {
        if (int r = Normalised(word, WordMode::kRegister, w))
            return edit == Edit::kErase ? kLngNotFound : r;
        const WordPosition at = FindWordPosition(records, w);
        if (edit == Edit::kRegister) {
            if (at.found) return kLngPresent;
            std::vector<uint8_t> record;
            AppendCompiledWord(record, w);
            // Checked before the insertion, since the caller later copies these records into a
            // shared mapping of fixed size.
            if (records.size() + record.size() > kCompiledCapacity) return kLngFull;
            // The offset found for a missing word is where it belongs, so the records stay sorted
            // and the bucket index can be built from them.
            records.insert(records.begin() + std::ptrdiff_t(at.offset), record.begin(),
                           record.end());
        } else {
            if (!at.found) return kLngNotFound;
            StoredWord stored;
            ReadStoredWord(records, at.offset, stored);
            records.erase(records.begin() + std::ptrdiff_t(at.offset),
                          records.begin() + std::ptrdiff_t(at.offset + stored.length));
        }
    }
    std::string text;
    if (!WriteUserDictionaryText(records, text)) return kLngFull;
    std::error_code ec;
    // The file comes first: changed is set only once it is replaced, so a failed write leaves the
    // shared records as they were.
    if (!kelva::platform::ReplaceFile(path, text, ec)) return kLngWrite;
    changed = true;
    return kLngOk;
}

// The editing protocol around Work.
int EditDictionary(AnalysisContext* c, LNG_WORDPARAM* word, Edit edit) {
    if (!Ready(c)) return kLngHandle;
    if (!word) return kLngArgument;
    // This field holds either a slot number counted from 1 or, above 255, the address of a path
    // string. Values between the last slot and 255 are neither.
    const uintptr_t dictionary = word->dictionary;
    if (dictionary == 0 || (dictionary > LNG_DICTIONARY_SLOTS && dictionary <= 255))
        return kLngArgument;
    // Cleared before the later checks, so an early error does not leave an old pointer in the
    // caller's structure.
    if (edit == Edit::kPickup) {
        word->count = 0;
        word->records = nullptr;
    }
    ContextLock lock(*c);
    if (!lock) return kLngHandle;
    UserRegistry registry = RegistryOf(*c);
    registry.Sweep();
    const bool byPath = dictionary > 255;
    // During an analysis the context still allows a search by slot number, but no change and no
    // access by path.
    if (c->busy && (edit != Edit::kPickup || byPath)) return kLngBusy;
    if (c->userDictionaryEditFlag) return kLngEditing;

    std::string path;
    int slot = -1;
    uint32_t entry = 0;
    if (!byPath) {
        slot = int(dictionary) - 1;
        entry = c->userSlots[size_t(slot)].entry;
        if (!entry) return kLngDictionary;
        path = registry.Path(entry);
    } else {
        path = kelva::platform::FullPath(reinterpret_cast<const char*>(dictionary));
        if (path.empty() || path.size() > kMaxDictionaryPath) return kLngDictionary;
        entry = registry.Find(path);
        if (entry) {
            // The records are reached through a mapping in one of this context's slots. A file
            // that is loaded only by others offers none and is refused.
            for (size_t i = 0; i < c->userSlots.size() && slot < 0; ++i)
                if (c->userSlots[i].entry == entry) slot = int(i);
            if (slot < 0) return kLngEditing;
        }
    }
    if (entry && StillEditing(registry, entry)) return kLngEditing;
    if (entry && edit != Edit::kPickup && registry.InUse(entry) > 0) return kLngBusy;
    // The file's own lock keeps out editors of other processes, also of a
    // file that no one has loaded.
    kelva::platform::NamedMutex editLock(EditLockName(path));
    // This has to come before MarkEditing, or the call would find its own mark and refuse itself.
    if (FileBeingEdited(path)) return kLngEditing;
    kelva::platform::NamedMutexLock editing(editLock, std::chrono::milliseconds(0));
    if (!editing.Owns()) return kLngEditing;

    // All marks are set while the context lock is held. During the unlocked work the flag makes
    // ChangeUserDictionaries refuse, so the slot and its mapping stay in place.
    c->userDictionaryEditFlag = 1;
    MarkEditing(path, true);
    if (entry) registry.SetEditing(entry, true);
    std::vector<uint8_t> records;
    kelva::platform::SharedMemory* mapping =
        entry ? c->userSlots[size_t(slot)].mapping.get() : nullptr;
    if (mapping) {
        const auto* data = static_cast<const uint8_t*>(mapping->Data());
        // Work gets a private copy, so the shared records do not change before the file is
        // written.
        records.assign(data, data + registry.RecordsSize(entry));
    }
    lock.Release();
    if (c->editHookForTest) c->editHookForTest();

    bool changed = false;
    int result;
    // Running out of memory becomes a result code, so that the marks below are still cleared.
    try {
        result = Work(edit, path, entry != 0, records, *word, changed);
    } catch (const std::bad_alloc&) {
        result = kLngMemory;
    }

    const bool locked = lock.Retake();
    if (changed && mapping) {
        // The file holds the new words: so does every process's copy.
        auto* data = static_cast<uint8_t*>(mapping->Data());
        const size_t old = registry.RecordsSize(entry);
        std::copy(records.begin(), records.end(), data);
        // If 40 bytes of records shrink to 24, the last 16 are zeroed so that no old record stays
        // behind the new end.
        if (old > records.size()) std::memset(data + records.size(), 0, old - records.size());
        // Size and bucket index must go with the new bytes, because the next
        // BeginUserDictionaryUse builds its views from them.
        registry.SetRecords(entry, uint32_t(records.size()), BuildBucketIndex(records));
    }
    if (entry) registry.SetEditing(entry, false);
    c->userDictionaryEditFlag = 0;
    MarkEditing(path, false);
    // An error from the work itself is reported before the failure to get the lock back.
    if (!locked) return result == kLngOk ? kLngHandle : result;
    return result;
}

}  // namespace

int RegistWord(AnalysisContext* c, LNG_WORDPARAM* word) {
    return EditDictionary(c, word, Edit::kRegister);
}

int EraseWord(AnalysisContext* c, LNG_WORDPARAM* word) {
    return EditDictionary(c, word, Edit::kErase);
}

int PickupWord(AnalysisContext* c, LNG_WORDPARAM* word) {
    return EditDictionary(c, word, Edit::kPickup);
}

int ChangeUserDictionaries(AnalysisContext* c, LNG_INITPARAM* param) {
    if (!Ready(c)) return kLngHandle;
    if (!param) return kLngArgument;
    ContextLock lock(*c);
    if (!lock) return kLngHandle;
    if (c->busy) return kLngBusy;
    if (c->userDictionaryEditFlag) return kLngEditing;
    UserRegistry registry = RegistryOf(*c);
    registry.Sweep();
    // One dictionary under edit refuses the whole change before any slot is touched, instead of
    // only setting its bit in the mask.
    for (const char* p : param->userDictionaries) {
        if (!p || !*p) continue;
        const uint32_t entry = registry.Find(kelva::platform::FullPath(p));
        if (entry && StillEditing(registry, entry)) return kLngEditing;
    }
    // LoadUserDictionaries only adds bits, so those of an earlier call must go first.
    param->resultMask = 0;
    return LoadUserDictionaries(*c, param->userDictionaries, param->resultMask);
}

int LexiconAdd(AnalysisContext* c, LNG_WORDPARAM* word) {
    if (!c || !word) return kLngArgument;
    NormalWord w;
    const int r = Normalised(*word, WordMode::kRegister, w);
    return r ? r : c->lexicon.Add(w);
}

int LexiconDelete(AnalysisContext* c, LNG_WORDPARAM* word) {
    if (!c || !word) return kLngArgument;
    NormalWord w;
    const int r = Normalised(*word, WordMode::kRegister, w);
    // Unlike EraseWord, this returns the exact rule that the word breaks.
    return r ? r : c->lexicon.Remove(w);
}

int LexiconFind(AnalysisContext* c, LNG_WORDPARAM* word) {
    if (!c || !word) return kLngArgument;
    // Cleared first, so a word that fails the checks leaves an empty result.
    word->count = 0;
    word->records = nullptr;
    NormalWord search;
    if (int r = Normalised(*word, WordMode::kSearch, search)) return r;
    return HandOut(c->lexicon.Find(search), *word) ? kLngOk : kLngMemory;
}

}  // namespace kelva::lgproc
