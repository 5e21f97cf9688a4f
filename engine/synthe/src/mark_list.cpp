/*
 * Queues copies of the chain's pieces for the division marks to take in order, and releases the
 * C-heap memory of a mark record.
 */
#include "mark_list.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "qd7mlg6.h"

namespace kelva::synthe {

MarkList::MarkList(const LNG_DIVIDEDTEXT* chain) {
    for (const LNG_DIVIDEDTEXT* node = chain; node; node = node->next) {
        // Empty pieces are passed over before the flag check, so their flags never throw.
        if (!node->text || node->text[0] == '\0') continue;
        if (node->flags < 0 || node->flags > 3) throw std::invalid_argument("piece flags");
        pieces_.push_back({node->text, node->flags});
    }
}

std::optional<MarkPiece> MarkList::Pop() {
    if (pieces_.empty()) return std::nullopt;
    MarkPiece first = std::move(pieces_.front());
    pieces_.pop_front();
    return first;
}

void FreeMarkInfo(SYT_MARKINFO& info) {
    std::free(info.divisionMarkPositions);
    std::free(info.sentenceMarkPositions);
    std::free(info.charDurations);
    std::free(info.notationText);
    for (SYT_MARKPIECE* p = info.pieces; p;) {
        // Read before the node that holds it is freed.
        SYT_MARKPIECE* next = p->next;
        std::free(p->text);
        std::free(p);
        p = next;
    }
    // Leaves null pointers, so a second call frees nothing.
    std::memset(&info, 0, sizeof info);
}

}  // namespace kelva::synthe
