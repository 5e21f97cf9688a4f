/*
 * Builds a lattice of readings over a text of two-byte characters and lists the readings that its
 * paths spell. GetYlat makes one node for each character position and one for the end; Build hangs
 * dictionary words on them as arcs, with readings that point to the node where the word ends.
 * YomiAllPaths copies these readings into a lattice in the kernel's memory, leaving out those that
 * shorter ones already spell, and returns the text of the paths as a list. The caller owns the
 * ylat and the list and gives them back through DestroyYlat and DestroyYlist. Arcs keep the kernel
 * pointer, so YmorphAppData needs a kernel that is still alive.
 */
#include "ylat.h"

#include <cstring>
#include <new>

#include "chars.h"
#include "pavo/dict.h"
#include "pavo/dict_ops.h"
#include "pavo/vell_paths.h"
#include "platform/byte_order.h"
#include "session.h"

using namespace kelva::pavo;

namespace kelva::kvo {

namespace {

// YLAT_TOO_LONG is also the answer to a text that holds a single-byte character.
enum {
    YLAT_EMPTY = KVO_CAT_READING | 1,
    YLAT_MEMORY = KVO_CAT_READING | 2,
    YLAT_APP_DATA = KVO_CAT_READING | 3,
    YLAT_TOO_LONG = KVO_CAT_READING | KVO_LATTICE | KVO_TOO_LONG,
};

// An arc with the kernel whose dictionaries it names.
struct Arc {
    // Must stay the first member: callers get a pointer to pub, and FreeNodes and YmorphAppData
    // cast it back to Arc.
    ymorph pub;
    pvlp kernel;
};

// One reading field: the packed kana, one byte a character.
void AppendReading(const unsigned char* bytes, size_t count, std::vector<std::string>& out) {
    std::string r;
    for (size_t k = 0; k < count; ++k) {
        const unsigned char b = bytes[k];
        if (b == 7 || b == 8) continue;  // marks where a surface character's reading begins
        // A packed byte is the low half of a hiragana code: 0xA9 gives 0x82A9, か. The long vowel
        // mark lies outside that row, so "[" stands for it.
        AppendCode(r, b == '[' ? kLongVowel : uint16_t(0x8200 | b));
    }
    out.push_back(std::move(r));
}

// The tagged fields of one block's data.
void ReadFields(const unsigned char* d, size_t length, std::vector<std::string>& out) {
    size_t at = 0;
    while (at < length) {
        const unsigned char tag = d[at];
        size_t size = 0;
        // A zero or a tag from 0x7F up ends the data. The other tags are sized by range, so fields
        // that are not readings can be stepped over.
        if (tag == 0 || tag >= 0x7F) return;
        if (tag <= 0x2F) {
            size = 1;
        } else if (tag <= 0x3F) {
            size = 2;
        } else if (tag <= 0x4F) {
            size = 3;
        } else if (tag <= 0x6E) {
            if (at + 1 >= length) return;
            // The 2 covers the tag and the length byte: tag 0x50 with length 4 moves on by 6
            // bytes.
            size = 2 + d[at + 1];
        } else if (tag == 0x6F) {
            if (at + 1 >= length) return;
            // The stated count is an upper limit, as the next 0x6F or a zero ends the reading
            // sooner: 6F 05 A9 C8 6F 01 A9 gives two readings, A9 C8 and A9.
            const size_t m = d[at + 1];
            size_t end = at + 2;
            while (end < length && end - (at + 2) < m && d[end] != 0x6F && d[end] != 0) ++end;
            AppendReading(d + at + 2, end - (at + 2), out);
            at = end;
            continue;
        } else {  // 0x70-0x7E: a sub byte, a length byte, the bytes
            if (at + 2 >= length) return;
            size = 3 + d[at + 2];
        }
        at += size;
    }
}

}  // namespace

std::vector<std::string> ReadingsOfAppData(const unsigned char* app, size_t size) {
    std::vector<std::string> out;
    if (!app || size < 2) return out;
    // The low 15 bits are the length and the top bit chooses the long form. The length is cut to
    // what the buffer holds behind these two bytes.
    const uint16_t head = kelva::platform::LoadLe16(app);
    const size_t k = std::min<size_t>(head & 0x7FFF, size - 2);
    const unsigned char* p = app + 2;
    if (k == 0) return out;
    // A block header: top bit set, the length follows; else the length
    // is one less and a kind byte comes first.
    auto block = [&](size_t at, size_t* data, size_t* length) {
        // 0x83 means three data bytes right behind it. 0x04 means a kind byte and then three data
        // bytes, because its count includes the kind byte.
        const unsigned char h = p[at];
        if (h & 0x80) {
            *data = at + 1;
            *length = h & 0x7F;
        } else {
            *data = at + 2;
            *length = h ? h - 1u : 0u;
        }
    };
    if (head & 0x8000) {
        // The long form: one entry whose data continues in chunks, each
        // after a length byte.
        size_t data = 0, length = 0;
        block(0, &data, &length);
        // The chunks are joined before parsing, since a field may run from one into the next: 82 x
        // y 01 z gives x y z.
        std::vector<unsigned char> joined;
        size_t at = data;
        while (at < k) {
            const size_t take = std::min(length, k - at);
            joined.insert(joined.end(), p + at, p + at + take);
            at += take;
            // Without this test the next length byte would be read from behind the data.
            if (at >= k) break;
            length = p[at++];
        }
        ReadFields(joined.data(), joined.size(), out);
        return out;
    }
    for (size_t at = 0; at < k;) {
        size_t data = 0, length = 0;
        // A zero header ends the entries. Any other header moves at forward, even with no data, so
        // the loop comes to an end.
        if (p[at] == 0) break;
        block(at, &data, &length);
        // A header in the last byte that lacks its kind byte puts data at k + 1, and k - data
        // below would wrap.
        if (data > k) break;
        ReadFields(p + data, std::min(length, k - data), out);
        at = data + length;
    }
    return out;
}

namespace {

// Also takes a lattice that Build left half done: the nodes start out zeroed, so lists not yet
// begun are null. The arc and to pointers of a reading are borrowed and are not freed through it.
void FreeNodes(ylat* y) {
    if (!y || !y->nodes) return;
    for (int i = 0; i < int(y->node_count); ++i) {
        ylat_node& n = y->nodes[i];
        for (ylat_reading* r = n.readings; r;) {
            ylat_reading* next = r->next;
            delete r;
            r = next;
        }
        for (ymorph* a = n.arcs; a;) {
            ymorph* next = a->next;
            delete reinterpret_cast<Arc*>(a);
            a = next;
        }
    }
    delete[] y->nodes;
    y->nodes = nullptr;
}

// The reading of a character that starts no one-character word.
std::string OwnReading(uint16_t c) {
    std::string r;
    const int kind = CharKindOf(c);
    // This one becomes two characters, う (0x82A4) and the voicing mark (0x814A).
    if (c == 0x8394) {  // ヴ
        AppendCode(r, 0x82A4);
        AppendCode(r, 0x814A);
    } else if (c == 0x8395) {  // ヵ
        AppendCode(r, 0x82A9);
    } else if (c == 0x8396) {  // ヶ
        AppendCode(r, 0x82AF);
    } else if (c == kLongVowel || kind == KIND_DIGIT || kind == KIND_LETTER ||
               kind == KIND_HIRAGANA) {
        AppendCode(r, c);
    } else if (kind == KIND_KATAKANA) {
        // Shift-JIS skips the trail byte 0x7F, so the distance to hiragana grows by one behind
        // 0x837E: ア 0x8341 gives 0x82A0, ム 0x8380 gives 0x82DE.
        AppendCode(r, c <= 0x837E ? uint16_t(c - 0xA1) : uint16_t(c - 0xA2));
    } else {
        // Other characters, such as a kanji for which no reading was found, get an asterisk, so
        // that a path can still pass over them.
        AppendCode(r, kAsterisk);
    }
    return r;
}

// A katakana word read as hiragana; "ー", "ヴ", "ヵ" and "ヶ" stay.
std::string Hiragana(const std::string& word) {
    std::string r;
    // The offsets are those of OwnReading, but ヴ stays one character here, while OwnReading spells
    // it with two.
    for (size_t k = 0; k < word.size() / 2; ++k) {
        uint16_t c = CodeAt(word.data(), k);
        if (c >= 0x8340 && c <= 0x837E)
            c = uint16_t(c - 0xA1);
        else if (c >= 0x8380 && c <= 0x8393)
            c = uint16_t(c - 0xA2);
        AppendCode(r, c);
    }
    return r;
}

// Adds a reading to the node; false without memory.
bool AddReading(ylat_node& node, const std::string& text, ymorph* arc, ylat_node* to) {
    auto* r = new (std::nothrow) ylat_reading{};
    if (!r) return false;
    // No length check is made here: the caller must pass fewer than KVO_READING_BYTES bytes, which
    // leaves room for the zero.
    std::memcpy(r->text, text.data(), text.size());
    r->text[text.size()] = 0;
    r->arc = arc;
    r->to = to;
    // Put in at the front, so a node lists its readings in the reverse of the order in which they
    // were added.
    r->next = node.readings;
    node.readings = r;
    return true;
}

// Appends an arc to the node; null without memory.
ymorph* AddArc(pvlp kernel, ylat* y, int from, int to, const uint8_t info[4], int dictId,
               uint32_t entry) {
    auto* a = new (std::nothrow) Arc{};
    if (!a) return nullptr;
    a->kernel = kernel;
    ymorph& m = a->pub;
    // The arc points into the node array, which therefore has to stay in place for the life of the
    // ylat.
    m.from = &y->nodes[from];
    m.to = &y->nodes[to];
    m.lc = info[0];
    m.rc = info[1];
    m.sc = info[2];
    m.pos = info[3];
    m.dict_id = dictId;
    m.entry = int(entry);
    ylat_node& n = y->nodes[from];
    // Walks to the tail, so the arcs keep the order in which Build finds them, slot by slot.
    ymorph** tail = &n.arcs;
    while (*tail) tail = &(*tail)->next;
    *tail = &m;
    ++n.arc_count;
    return &m;
}

// Builds the nodes; the status on failure (the caller frees).
int Build(pvlp kernel, ylat* y, const std::string& text) {
    const int n = int(text.size() / 2);
    // Slots from the id returned here upwards are not searched; a negative id means that all
    // kDictSlots may be.
    int end = pvl_get_user_dict_id(kernel);
    if (end < 0) end = kDictSlots;
    std::vector<DictMatch> hits;
    std::vector<unsigned char> app(kEntryBodyMax + 1);
    for (int i = 0; i < n; ++i) {
        ylat_node& node = y->nodes[i];
        bool covered = false;
        for (int slot = 0; slot < end; ++slot) {
            tp* trie = pvl_get_dict_by_id(kernel, slot);
            // The first empty slot ends the search, so later slots are not looked at.
            if (!trie) break;
            if (dictwrap_match_prefixes(kernel->core, trie, text.c_str() + 2 * i, slot, hits)) {
                pvl_set_error(kernel, PVL_E_MEMORY);
                return PVL_E_MEMORY | KVO_CAT_DICT;
            }
            for (const DictMatch& m : hits) {
                const int chars = int(m.text.size() / 2);
                if (chars == 0 || i + chars > n) continue;
                // The arc is added before its readings are known, so a word without a usable
                // reading still appears among the arcs.
                ymorph* arc = AddArc(kernel, y, i, i + chars, m.info, m.dict_id, m.entry);
                if (!arc) return YLAT_MEMORY;
                std::vector<uint16_t> codes;
                for (int k = 0; k < chars; ++k) codes.push_back(CodeAt(m.text.data(), size_t(k)));
                const int kind = WordKind(codes.data(), codes.size());
                std::vector<std::string> readings;
                // Words of these kinds are their own reading. Katakana is turned into hiragana,
                // and the remaining kinds need the readings stored with the dictionary entry.
                if (kind >= KIND_SYMBOL && kind <= KIND_HIRAGANA) {
                    readings.push_back(m.text);
                } else if (kind == KIND_KATAKANA) {
                    readings.push_back(Hiragana(m.text));
                } else {
                    const int length =
                        pvl_entry_get_application_data_length(kernel, m.dict_id, m.entry);
                    // A failed lookup gives up the whole lattice, whereas a length of 0 just
                    // leaves the word without readings.
                    if (length < 0) return YLAT_APP_DATA;
                    if (length > 0) {
                        int got = pvl_entry_get_application_data(kernel, m.dict_id, m.entry,
                                                                 app.data(), app.size());
                        if (got < 0) return YLAT_APP_DATA;
                        readings = ReadingsOfAppData(app.data(), size_t(length));
                    }
                }
                for (const std::string& r : readings) {
                    // A reading longer than the field is left out, and so is
                    // an empty one.
                    if (r.empty() || r.size() >= KVO_READING_BYTES) continue;
                    if (!AddReading(node, r, arc, arc->to)) return YLAT_MEMORY;
                    // Set only once a reading is really added, so a one-character word whose
                    // readings were all left out still gets the fallback below.
                    if (chars == 1) covered = true;
                }
            }
        }
        // Gives every position a reading that leads to the next one, so the text can be crossed
        // even where the dictionaries have nothing. The dictionary id -1 marks such an arc, and
        // YmorphAppData checks for it.
        if (!covered) {
            const uint8_t info[4] = {1, 1, 0x55, 222};
            ymorph* arc = AddArc(kernel, y, i, i + 1, info, -1, 0);
            if (!arc || !AddReading(node, OwnReading(CodeAt(text.data(), size_t(i))), arc, arc->to))
                return YLAT_MEMORY;
        }
    }
    return 0;
}

}  // namespace

int GetYlat(kvo_session session, const char* text, ylat** out) {
    const size_t bytes = text ? std::strlen(text) : 0;
    // Rounds down, so an odd byte at the end is dropped: 5 bytes make 2 characters.
    const size_t n = bytes / 2;
    if (n == 0) return YLAT_EMPTY;
    // Node positions are bytes: a text of more characters is refused whole.
    if (n > KVO_YLAT_MAX_CHARS) return YLAT_TOO_LONG;
    const std::string t(text, 2 * n);
    for (size_t k = 0; k < n; ++k)
        if (!(uint8_t(t[2 * k]) & 0x80) || t[2 * k + 1] == 0) return YLAT_TOO_LONG;
    auto* y = new (std::nothrow) ylat{};
    if (!y) return YLAT_MEMORY;
    // One node more than characters: the last is the end that final words point to, and it has no
    // readings of its own.
    y->nodes = new (std::nothrow) ylat_node[n + 1]{};
    if (!y->nodes) {
        delete y;
        return YLAT_MEMORY;
    }
    // Set before Build, because DestroyYlat counts on it to free the lists when Build fails. The
    // indexes are later used as positions in ReadingLattice.
    y->node_count = uint8_t(n + 1);
    for (size_t i = 0; i <= n; ++i) y->nodes[i].index = uint8_t(i);
    int status = Build(session->kernel, y, t);
    if (status) {
        DestroyYlat(y);
        return status;
    }
    *out = y;
    return 0;
}

void DestroyYlat(ylat* y) {
    if (!y) return;
    FreeNodes(y);
    delete y;
}

// The buffer has to hold kEntryBodyMax bytes, as that is the size passed on to the kernel.
int YmorphAppData(const ymorph* arc, unsigned char* data) {
    if (!arc || !data) return YLAT_APP_DATA;
    const auto* a = reinterpret_cast<const Arc*>(arc);
    // An arc made without a dictionary succeeds but leaves data untouched.
    if (arc->dict_id < 0 || !a->kernel) return 0;
    const uint32_t entry = uint32_t(arc->entry);
    const int length = pvl_entry_get_application_data_length(a->kernel, arc->dict_id, entry);
    if (length < 0) return YLAT_APP_DATA;
    if (length == 0) {
        // Two zero bytes form a head of length 0, which ReadingsOfAppData takes as no readings.
        data[0] = data[1] = 0;
        return 0;
    }
    return pvl_entry_get_application_data(a->kernel, arc->dict_id, entry, data, kEntryBodyMax) < 0
               ? YLAT_APP_DATA
               : 0;
}

namespace {

// True when the rest can be spelled from the node by a chain of readings.
bool Spelled(const ylat_node* node, const std::string& rest) {
    for (const ylat_reading* t = node->readings; t; t = t->next) {
        const size_t len = std::strlen(t->text);
        // Empty readings are passed over, so each step uses up part of the rest and the recursion
        // must end.
        if (len == 0 || len > rest.size() || rest.compare(0, len, t->text) != 0) continue;
        if (len == rest.size() || Spelled(t->to, rest.substr(len))) return true;
    }
    return false;
}

// A reading goes if its text can be had otherwise: with か leading to a node that has な, a
// two-character word read かな adds nothing new.
bool Redundant(const ylat_node& node, const ylat_reading* r) {
    const std::string text = r->text;
    // Only the readings in front of r are compared, so of several equal ones the first in the list
    // stays.
    for (const ylat_reading* q = node.readings; q != r; q = q->next)
        if (text == q->text) return true;
    for (const ylat_reading* q = node.readings; q; q = q->next) {
        const size_t len = std::strlen(q->text);
        // Only strictly shorter beginnings qualify, so two readings cannot rule each other out
        // here.
        if (q == r || len == 0 || len >= text.size() || text.compare(0, len, q->text) != 0)
            continue;
        if (Spelled(q->to, text.substr(len))) return true;
    }
    return false;
}

// The lattice of the distinct readings, in the kernel's lattice memory.
int ReadingLattice(pvlp kernel, ylat* y, vell** out) {
    // Frees whatever lattice was there before, so a vell pointer kept from an earlier call is no
    // longer valid.
    if (pvl_reset_lattice_memory(kernel)) return PVL_E_MEMORY;
    vell* v = nullptr;
    if (int r = vell_create(&v)) return KVO_LATTICE | r;
    // The end node is left out, as nothing starts there.
    for (int i = 0; i + 1 < int(y->node_count); ++i) {
        const ylat_node& node = y->nodes[i];
        for (const ylat_reading* r = node.readings; r; r = r->next) {
            if (Redundant(node, r)) continue;
            vell_arc* arc = nullptr;
            int s = vell_add_arc(v, i, r->to->index, &arc);
            if (!s) s = vell_arc_set_codes_from_string(arc, r->text);
            if (!s) s = vell_arc_set_value(arc, 0);
            if (s) return KVO_LATTICE | s;
        }
    }
    if (int r = vell_init_for_perse(v)) return KVO_LATTICE | r;
    *out = v;
    return 0;
}

}  // namespace

int YomiAllPaths(kvo_session session, ylat* y, int start, ylist** out) {
    *out = nullptr;
    if (!y || start < 0 || start >= int(y->node_count)) return YLAT_EMPTY;
    pvlp kernel = session->kernel;
    CoreScope scope(kernel->core);
    // The lattice memory is the kernel's, which any analysis in between
    // resets: the lattice is made again for every call.
    vell* v = nullptr;
    if (int r = ReadingLattice(kernel, y, &v)) return r;
    // Borrowed from the kernel's lattice memory; DestroyYlat does not free it.
    y->vell = v;
    vell_path* paths = nullptr;
    if (int r = vell_all_paths(v, &paths, start)) return KVO_LATTICE | r;
    ylist* list = nullptr;
    int status = 0;
    // Arcs lead forward, so a path takes at most one reading from each node, and each is shorter
    // than KVO_READING_BYTES.
    std::vector<char> text(size_t(y->node_count) * KVO_READING_BYTES + 1);
    for (vell_path* p = paths; p; p = p->next) {
        // Paths without arcs or without text give no entry, so a return of 0 can come with a null
        // list.
        if (!p->arcs[0] || vell_path_byte_length(p, kAsterisk) == 0) continue;
        if (vell_path_text(text.data(), text.size(), p)) continue;
        auto* e = new (std::nothrow) ylist{};
        char* copy = e ? new (std::nothrow) char[std::strlen(text.data()) + 1] : nullptr;
        if (!copy) {
            delete e;
            status = YLAT_MEMORY;
            break;
        }
        std::strcpy(copy, text.data());
        e->text = copy;
        // Each entry goes in front, so the list runs in the reverse order of the paths.
        e->next = list;
        list = e;
    }
    // Done before the status is looked at, so the paths are released on success and on failure
    // alike.
    vell_free_paths(&paths);
    if (status) {
        DestroyYlist(list);
        return status;
    }
    *out = list;
    return 0;
}

// Takes null as an empty list, as when memory ran out at the first path.
void DestroyYlist(ylist* list) {
    while (list) {
        ylist* next = list->next;
        delete[] list->text;
        delete list;
        list = next;
    }
}

}  // namespace kelva::kvo
