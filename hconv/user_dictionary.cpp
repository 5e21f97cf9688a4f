// The user dictionaries: the guard that keeps them in step between the
// processes that use them, and the word operations on them.
#include <vector>

#include "engine.h"
#include "user_word_data.h"

namespace kelva::hconv {

namespace {

// The analyser's first reload closes the dictionaries it has open, so that
// the second one reads the files again.
constexpr char kReloadPlaceholder[] = "dummy.idx";

thread_local bool tMatchNoted = false;

int NoteMatch(const char*, unsigned char, unsigned char, unsigned char, int, int,
              const unsigned char*) {
    tMatchNoted = true;
    return 0;
}

}  // namespace

int Engine::StartShared(const char* folder, const char* systemList, const char* userList) {
    // A later start shares the first start's session and so its lists: the
    // guard stays on the list that session uses.
    if (refCount_ == 0) {
        try {
            guard_.Open(userList, SharedFileCtl::kClient);
        } catch (SharedFileCtl::ecode code) {
            savedError_ =
                code == SharedFileCtl::kHeldByOtherSide ? HCONV_E_GUARD_HELD : HCONV_E_OTHER;
            return 0;
        }
    }
    const int r = Start(folder, systemList, userList);
    if (!r && refCount_ == 0) guard_.Close();
    return r;
}

void Engine::SyncDictionary() {
    const bool locked = guard_.Lock();
    if (locked && guard_.IsUnchanged()) return;
    if (!SessionStarted()) return;  // reloaded when the session is back
    AnalyzerBinding& b = work_->binding;
    b.reloadUsrdict(b.session, kReloadPlaceholder);
    const int r = b.reloadUsrdict(b.session, reloadList_.c_str());
    ++reloads_;
    // A failed reload is tried again on the next call rather than leaving
    // the session without its user dictionaries until the next change.
    if (locked && r == 0) guard_.Snapshot();
}

int Engine::DicProc(int operation, const char* word, const char* reading, const char* posName,
                    const uint8_t codes[3], const uint8_t* attributes, int attributeLength) {
    if (operation < 1 || operation > 3) return 1;
    DictionaryHold hold(*this);
    if (!SessionStarted()) {
        SetError(HCONV_E_STOPPED);
        return 0;
    }
    uint8_t lc = codes[0], rc = codes[1], sc = codes[2], category;
    if (posName) {
        const PartOfSpeech* pos = FindPartOfSpeech(posName);
        if (!pos) {
            SetError(HCONV_E_POS_NAME);
            return 0;
        }
        lc = pos->codes[0];
        rc = pos->codes[1];
        sc = pos->codes[2];
        category = pos->category;
    } else {
        category = CategoryOfCodes(lc, rc, sc);
    }
    std::vector<uint8_t> data;
    if (attributeLength < 0 || !BuildReadingAppData(reading ? reading : "", category, attributes,
                                                    size_t(attributeLength), data)) {
        SetError(HCONV_E_APP_DATA);
        return 0;
    }
    AnalyzerBinding& b = work_->binding;
    int status = 0;
    if (operation == 1) {
        status = b.dictAdd(b.session, word, lc, rc, sc, 0, 0, data.data());
    } else if (operation == 2) {
        status = b.dictDelete(b.session, word, lc, rc, sc, 0, 0, nullptr);
    } else {
        tMatchNoted = false;
        status = b.dictMatch(b.session, word, &lc, &rc, &sc, nullptr, nullptr, nullptr, NoteMatch);
        if (status == 0) return tMatchNoted ? 1 : 0;
    }
    if (status != 0) {
        SetError(HCONV_E_DICT);
        return 0;
    }
    guard_.NotifyChanged();
    return 1;
}

int Engine::DicReload(const char* userList) {
    if (!SessionStarted()) {
        SetError(HCONV_E_STOPPED);
        return 0;
    }
    AnalyzerBinding& b = work_->binding;
    if (b.reloadUsrdict(b.session, userList ? userList : "") != 0) {
        SetError(HCONV_E_DICT);
        return 0;
    }
    return 1;
}

int Engine::CreateDict(const char* path) {
    if (!work_ || !path || work_->binding.dictCreateEmptyUsrdic(path) != 0) {
        SetError(HCONV_E_DICT);
        return 0;
    }
    return 1;
}

int Engine::DumpDict(const char* path, kvo_match_callback callback) {
    if (!work_ || !path || work_->binding.dumpDict(path, callback) != 0) {
        SetError(HCONV_E_DICT);
        return 0;
    }
    return 1;
}

}  // namespace kelva::hconv
