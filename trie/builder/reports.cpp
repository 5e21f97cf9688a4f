// The builder's reports on standard error: the header status (-n), the tree
// and index reports (-l), the debug dumps (-D) and the speed test (-e).
#include <chrono>

#include "index_builder.h"
#include "trie_banner.h"

namespace kelva::trie::builder {

// Supplies the clock for the speed test and prints the state of a build as text through Say. The
// reports take the handle or the tree as const and share no state, so they can run in any order
// once the object they show is filled. Some print stored counters and header fields as they are,
// while IndexReport classifies the array cells itself and the dumps walk the cells, codes or array
// entries one by one. SpeedReport works from the times gathered in the tree and reads no clock.
double SecondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Rounds down, so parts may not add up to 100: three classes of 1 cell in 3 show 33 each. An empty
// whole gives 0 instead of a division by zero.
int Percent(uint64_t part, uint64_t whole) {
    return whole ? int(part * 100 / whole) : 0;
}

void SpeedTable(const std::vector<double>& times) {
    // A row comes out at each full thousand; fewer than 1000 entries print none, and a remainder
    // after the last thousand has no row.
    for (size_t unit = 1000; unit <= times.size(); unit += 1000) {
        const double at = times[unit - 1] - times[0];
        // The step is the time within this thousand, from its first entry to its last. For unit
        // 2000 it is times[1999] - times[1000], while at is times[1999] - times[0].
        const double step = times[unit - 1] - times[unit - 1000];
        Say("unit=%d time=%f length=%f step=%f\n", int(unit), at, at / double(unit), step);
    }
}

}  // namespace

// Lines under the index setting come from the header of the handle. The version and size lines
// under the current setting are constants compiled into this program, so the two can be compared.
void StatusReport(const tp* h) {
    const trie_info& i = h->info;
    Say("Notify Index Status of Compressed Trie\n");
    Say("\nindex setting\n");
    Say("index type = %u\n", i.index_type);
    Say("max number of index array = %u\n", i.max_index);
    Say("max number of current used index = %u\n", i.max_used_index);
    Say("max tail length = %u\n", i.max_tail);
    Say("max used tail = %u\n", i.max_used_tail);
    Say("zero check init for xcheck() = %u\n", i.xcheck_start);
    Say("data_count = %u\n", i.data_count);
    Say("unit_count = %u\n", i.unit_count);
    Say("realloc_prohibit_flag = %u\n", i.realloc_prohibit_flag);
    Say("realloc_flag = %u\n", i.realloc_flag);
    Say("reset_xcheck_start_count_unit = %u\n", i.reset_xcheck_start_count_unit);
    Say("For CLCT Setting begin \n");
    Say("skip_num = %u\n", unsigned(i.skip_num));
    Say("base_num = %u\n", unsigned(i.base_num));
    Say("reset_least_skip_flag = %u\n", unsigned(i.reset_least_skip_flag));
    Say("reset_skip_unit = %u\n", unsigned(i.reset_skip_unit));
    Say("trie_model = %u\n", unsigned(i.trie_model));
    Say("xcheck_model = %u\n", unsigned(i.xcheck_model));
    Say("For CLCT Setting end \n");
    Say("version = %.80s\n", i.version);
    Say("rcs version = %.80s\n", i.rcs_version);
    Say("my  version = %.82s\n", i.my_version);
    Say("date = %u\n", i.date);
    Say("alloc unit = %u\n", i.alloc_unit);
    Say("key character type = %d\n", i.key_character_type);
    Say("data position = %d\n", i.data_position);
    Say("data type = %d\n", i.data_type);
    Say("data number field size = %d\n", i.data_number_field_size);
    Say("max data number = %u\n", unsigned(i.max_data_number));
    Say("binary data field = %d\n", i.binary_data_field);
    Say("data length = %d\n", i.data_length);
    Say("key data sep = %c(%x)\n", i.key_data_sep, unsigned(i.key_data_sep));
    Say("data sep = %c(%x)\n", i.data_sep, unsigned(i.data_sep));
    Say("the number of element in conv table = %d\n", i.conv_table_elements);
    Say("the type of conv table = %d\n", i.conv_table_type);
    Say("file mode = %d\n", i.file_mode);
    Say("begin_of_character = %x\n", unsigned(i.begin_of_character));
    Say("end_of_character = %x\n", unsigned(i.end_of_character));
    Say("lang type = %u\n", i.lang_type);
    Say("cput type = %u\n", i.cput_type);
    Say("mmap flag = %u\n", i.mmap_flag);
    Say("INTEGER VERSION = %u\n", i.integer_version);
    Say("TRIE_INFO_SIZE = %u\n", i.trie_info_size);
    Say("TPSIZE = %u\n", i.tpsize);
    Say("\ncurrent setting\n");
    Say("Version(Major) = %s\n", kVersionBanner);
    Say("Version(Minor) = %s\n", kMinorVersionBanner);
    Say("INTEGER VERSION = %u\n", unsigned(TRIE_INTEGER_VERSION));
    Say("MAX_DATA = %d\n", int(MAX_DATA));
    Say("MAX_FNAME(Max file name length) = %d\n", int(MAX_FNAME));
    Say("ADRWORKSIZE(Max data size on memory) = %d\n", int(ADRWORKSIZE));
    Say("ALLOC_UNIT = %d\n", int(ALLOC_UNIT));
    Say("UNIT_RESET = %d\n", int(UNIT_RESET));
    Say("MAX_STACK(max for xcheck) = %d\n", int(MAX_STACK));
    Say("MAX_BC_STACK(max for update D) = %d\n", int(MAX_BC_STACK));
    Say("MAX_SG_STACK(max for update L) = %d\n", int(MAX_SG_STACK));
    Say("Max cache element = %d\n", 32);
    Say("%s\n", i.trie_model == SMALL_MODEL ? "SMALL_MODEL" : "LARGE_MODEL");
    Say("HYBRID DATA OFFSET AREA SIZE = %d\n", 4);
    Say("TRIE_INFO_SIZE = %d\n", int(TRIE_INFO_SIZE));
    Say("TPSIZE = %d\n", int(TPSIZE));
}

void TreeReport(const KTTree& t) {
    Say("\nReport KT Tree status\n");
    Say("total cells = %llu\n", (unsigned long long)t.cells);
    Say("cells with tail = %llu\n", (unsigned long long)t.cellsWithTail);
    Say("cells with data = %llu\n", (unsigned long long)t.cellsWithData);
    Say("cells with next = %llu\n", (unsigned long long)t.cellsWithNext);
    Say("used cell units = %llu\n", (unsigned long long)t.listsPlaced);
    // Length is counted in bytes, so a two-byte character adds 2. Without accepted records the
    // average is 0.0 rather than 0/0.
    Say("average key length = %f\n",
        t.recordsAccepted ? double(t.totalKeyLength) / double(t.recordsAccepted) : 0.0);
    Say("total data = %llu\n", (unsigned long long)t.recordsRead);
    Say("accepted data = %llu\n", (unsigned long long)t.recordsAccepted);
    Say("data length = %llu\n", (unsigned long long)t.dataBytes);
    Say("tail length = %llu\n", (unsigned long long)t.tailBytes);
}

void IndexReport(const tp* h) {
    const trie_info& i = h->info;
    const bool clct = i.index_type == TRIE_CLCT;
    Say(clct ? "\nReport KT Compressed Trie with Check label status\n"
             : "\nReport KT Double Array status\n");
    const uint32_t m = i.max_used_index;
    uint64_t free = 0, leaves = 0, inner = 0;
    // The one extra block gives cell m a place: for m = 2500 there are 3 blocks and 2500 / 1000 is
    // 2.
    std::vector<uint32_t> freePerBlock(m / 1000 + 1);
    // Cell 0 is left out, and the test against max_index keeps the scan within the array.
    for (uint32_t k = 1; k <= m && k < i.max_index; ++k) {
        bool isFree, isLeaf;
        if (clct) {
            uint32_t w;
            std::memcpy(&w, h->trie.Data() + size_t(k) * 4, 4);
            // A compressed trie cell is a single word: all zero is free, and the top bit marks a
            // leaf.
            isFree = w == 0;
            isLeaf = (w & 0x80000000u) != 0;
        } else {
            // A double-array cell is free only when both numbers are 0. A negative base marks a
            // leaf, and what remains, even a base of 0 with a check, counts as inner.
            isFree = Base(h, k) == 0 && Check(h, k) == 0;
            isLeaf = Base(h, k) < 0;
        }
        if (isFree) {
            ++free;
            ++freePerBlock[k / 1000];
        } else if (isLeaf) {
            ++leaves;
        } else {
            ++inner;
        }
    }
    Say("max number of index array = %u\n", i.max_index);
    Say("max number of current used index = %u\n", m);
    Say("zero check init for xcheck() = %u\n", i.xcheck_start);
    Say("FREE CELL = %llu (%d%%)\n", (unsigned long long)free, Percent(free, m));
    Say("DATA CELL = %llu (%d%%)\n", (unsigned long long)leaves, Percent(leaves, m));
    Say("CHAIN CELL = %llu (%d%%)\n", (unsigned long long)inner, Percent(inner, m));
    Say("TOTAL = %llu (%d%%)\n", (unsigned long long)(free + leaves + inner),
        Percent(free + leaves + inner, m));
    Say("max used tail = %u\n", i.max_used_tail);
    Say("max tail length = %u\n", i.max_tail);
    for (size_t b = 0; b < freePerBlock.size(); ++b) {
        // Free cells per thousand, ten blocks to a row; the first block covers at most cells 1 to
        // 999.
        Say("%04d  ", int(freePerBlock[b]));
        if (b % 10 == 9 || b + 1 == freePerBlock.size()) Say("\n");
    }
}

void TreeDump(const KTTree& t) {
    // Entry 0 is the placeholder for none. Cells come in order of creation, so the tree has to be
    // followed through the next and right numbers.
    for (size_t id = 1; id < t.cell.size(); ++id) {
        const Cell& c = t.cell[id];
        if (t.keyCharType == TWO_BYTE)
            Say("[%x]   ", unsigned(c.character));
        else
            Say("%c[%x]  ", c.character ? c.character : ' ', unsigned(c.character));
        // An empty tail prints with the length 0000 and differs from NULL: the key ends at this
        // cell's character.
        if (c.hasTail)
            Say("tail=%s(%04x)  ", c.tail.c_str(), unsigned(c.tail.size()));
        else
            Say("tail=NULL      ");
        if (c.child)
            Say("next=%04x  ", c.child);
        else
            Say("next=NULL  ");
        if (c.sibling)
            Say("right=%04x  ", c.sibling);
        else
            Say("right=NULL  ");
        // The first number repeats the cell's own number; after it come the size and the first
        // byte of the records.
        if (!c.records.empty())
            Say("data=%04x(%d,%x)\n", unsigned(id), int(c.records.size()),
                unsigned(static_cast<unsigned char>(c.records[0])));
        else
            Say("data=NULL(00,00)\n");
    }
}

void CodeTableDump(const KTTree& t) {
    // Entry i stands for character begin + i - 1, and entry 0 is skipped. For 0x20 to 0xFF count
    // is 225, so entries 1 to 224 are shown, the last for 0xFF.
    const uint32_t count = t.end - t.begin + 2;
    for (uint32_t i = 1; i < count && i < t.codes.size(); ++i) {
        const uint32_t c = t.begin + i - 1;
        if (t.keyCharType == TWO_BYTE)
            Say("%c%c[%d] ", int(c >> 8), int(c & 0xFF), int(t.codes[i]));
        else
            Say("%c[%d] ", int(c), int(t.codes[i]));
        if (i % 10 == 0) Say("\n");
    }
    Say("\n");
}

void ArrayDump(const tp* h) {
    const trie_info& i = h->info;
    if (i.index_type == TRIE_CLCT) {
        for (uint32_t k = 0; k <= i.max_used_index && k < i.max_index; ++k) {
            uint32_t w;
            std::memcpy(&w, h->trie.Data() + size_t(k) * 4, 4);
            const bool leaf = (w & 0x80000000u) != 0;
            // The low byte is the label, the next 23 bits the value and the top bit its sign:
            // 0x80000541 prints as label 41 and value -5.
            const int value = leaf ? -int((w >> 8) & 0x7FFFFF) : int(w >> 8);
            // This layout holds no separate check, so the column shows 2 for a used word and 0 for
            // a free one.
            Say("LABEL=%c(%x), TRIE[%d]=%d CHECK[%d]=%d\n", int(w & 0xFF), unsigned(w & 0xFF),
                int(k), value, int(k), w ? 2 : 0);
        }
    } else {
        for (uint32_t k = 0; k <= i.max_used_index && k < i.max_index; ++k)
            Say("base[%d] = %d  check[%d] = %d\n", int(k), Base(h, k), int(k), Check(h, k));
    }
    for (uint32_t k = 0; k < i.max_used_tail && k < i.max_tail; ++k) {
        const unsigned char b = h->tail.Data()[k];
        Say("tail[%d] = %x ('%c')\n", int(k), unsigned(b), b >= 0x20 && b < 0x7F ? b : '.');
    }
}

void SpeedReport(const KTTree& t) {
    Say("KTtree status\n");
    // Either list may be empty or short, which leaves just its heading.
    SpeedTable(t.readTimes);
    Say("Index create status\n");
    SpeedTable(t.convertTimes);
}

}  // namespace kelva::trie::builder
