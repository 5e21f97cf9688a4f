// Dictionary keys along the paths of an input lattice (double array).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "api.h"
#include "lattice/vell.h"
#include "walk.h"

namespace kelva::trie {

namespace {

// A walk position: an element, and within a leaf's tail string the next
// unmatched byte (0 while at an inner node).
struct State {
    uint32_t node;
    uint32_t tail;
};

// Walks one character (bytes of its value, high first); false on mismatch.
template <class View>
bool Step(const tp* h, const View& form, const CodeView& codes, State& st, uint32_t value,
          size_t bytes) {
    // Inside a leaf's tail the bytes are compared directly, without codes: 0x82A0 with two bytes
    // is matched as 0x82, then 0xA0. A mismatch may leave st half advanced, so the caller must
    // drop it.
    if (st.tail) {
        const uint8_t* t = h->tail.Data();
        const size_t size = h->tail.Size();
        for (size_t k = bytes; k-- > 0;) {
            uint8_t want = static_cast<uint8_t>(value >> (8 * k));
            // The zero test keeps a zero byte of the input from matching the string's end mark and
            // walking on into the record block.
            if (st.tail >= size || t[st.tail] == 0 || t[st.tail] != want) return false;
            ++st.tail;
        }
        return true;
    }
    uint32_t next = form.Child(st.node, codes.Of(value), value & 0xFF);
    if (!next) return false;
    st.node = next;
    // Landing on a leaf switches st to its tail, where later characters are matched. An element
    // that is neither leaf nor inner node ends the walk.
    const typename View::Element e = form.At(next);
    if (View::IsLeaf(e)) st.tail = View::TailOf(e);
    return st.tail != 0 || View::IsInner(e);
}

template <class Form>
trie_result* LatticeSearchOf(tp* h, const vell* lattice, int start, int type, bool twoByte) {
    using View = typename Form::View;
    const View form(h);
    const CodeView codes = CodesFor<View>(h);
    const uint32_t terminator = TerminatorFor<View>(h);
    // Every arc is on the stack at most once per path that reaches it; a
    // lattice that would need more (an arc back to its own node without
    // codes) is refused instead of walked forever.
    std::vector<trie_trstack> stack;
    // The reserve also keeps pointers valid: top and the parent links point into this vector, and
    // a reallocation would leave them dangling. That is why push refuses to go past the capacity.
    stack.reserve(static_cast<size_t>(lattice->dnnum > 0 ? lattice->dnnum : 0));
    auto push = [&](const vell_node& node, trie_trstack* parent, State st) {
        size_t first = stack.size();
        int pushed = 0;
        for (const vell_arc* a = node.arcs; a; a = a->next, ++pushed) {
            if (stack.size() >= stack.capacity()) return false;
            // The entry stores the walk position before its arc is taken, so all arcs leaving one
            // node start from the same state.
            stack.push_back({a, 0, parent, st.node, st.tail});
        }
        // The list must be as long as the node says; a disagreement ends the search with EINVAL.
        if (pushed != node.next_dnnum) return false;
        // The first arc of the list goes on top.
        std::reverse(stack.begin() + static_cast<long>(first), stack.end());
        return true;
    };
    trie_result* results = nullptr;
    bool any = false;
    // CHECK needs only the fact of a hit, so no record is read for it.
    auto hit = [&](uint32_t blockPos, trie_trstack* entry) {
        any = true;
        if (type == CHECK) return;
        uint32_t count = 0;
        const uint8_t* block = RecordBlock(h, blockPos, &count);
        if (!block) return;
        trie_result* list = api::set_res(h, nullptr, reinterpret_cast<const char*>(entry), block,
                                         type, h->info.data_position);
        if (!list) return;
        trie_result* last = list;
        while (last->next) last = last->next;
        // Each hit's records go in front of the earlier ones: hits A then B give the list B, A,
        // while the order within one hit is kept.
        last->next = results;
        results = list;
    };
    if (!push(lattice->nodes[start], nullptr, {1, 0})) {
        errno = EINVAL;
        return nullptr;
    }
    while (!stack.empty()) {
        trie_trstack* top = &stack.back();
        // An entry is met twice. The first time its arc is walked and the following arcs are
        // pushed above it; the second time those are all gone and it can be popped. Until then it
        // must stay, as their parent links point at it.
        if (top->visited) {
            stack.pop_back();
            continue;
        }
        top->visited = 1;
        State st{top->state, top->tail};
        const vell_arc* arc = top->dnode;
        // An arc with a negative count is treated as a mismatch.
        bool alive = arc->count >= 0;
        for (int i = 0; alive && i < arc->count; ++i) {
            uint32_t code = arc->codes[i];
            // One-byte keys take two steps per code: 0x6162 walks 0x61, then 0x62, and the second
            // is skipped if the first fails.
            if (twoByte)
                alive = Step(h, form, codes, st, code, 2);
            else
                alive = Step(h, form, codes, st, code >> 8, 1) &&
                        Step(h, form, codes, st, code & 0xFF, 1);
        }
        if (!alive) continue;
        if (st.tail) {
            // The string's end mark comes next, so the record block starts one byte later. No
            // longer key can share this leaf, hence nothing is pushed.
            if (st.tail < h->tail.Size() && h->tail.Data()[st.tail] == 0) {
                hit(st.tail + 1, top);  // a word ends exactly here
                continue;
            }
        } else if (arc->count > 0) {
            // A key that is also the start of longer keys ends in a terminator child. An arc
            // without codes is left out because it does not move, and would report the same key
            // again. The walk then goes on to the longer keys.
            const uint32_t leaf = form.Child(st.node, terminator, 0);
            if (leaf && form.Leaf(leaf)) hit(form.TailPos(leaf), top);
        }
        // A last node with no arcs pushes nothing and passes if its next_dnnum is 0; a missing end
        // node is an error.
        if (!arc->to || !push(*arc->to, top, st)) {
            errno = EINVAL;
            return nullptr;
        }
    }
    // For CHECK the pointer value 1 only means yes and must not be followed or freed.
    return type == CHECK ? (any ? reinterpret_cast<trie_result*>(1) : nullptr) : results;
}

template <class Form>
trie_result* LatticeSearch(tp* h, const vell* lattice, int start, int type) {
    // Finding no key also returns null, without an error set here, so a caller that must tell the
    // two apart clears errno first.
    if (!h || !lattice || !lattice->nodes || start < 0 || start >= lattice->cnnum) {
        errno = EINVAL;
        return nullptr;
    }
    // A handle verified at open skips the layout tests below and uses the form that relies on that
    // check.
    if (h->verified.Type() == Form::kType)
        return LatticeSearchOf<typename Form::Verified>(h, lattice, start, type,
                                                        h->verified.CharBytes() == 2);
    if (h->info.index_type != Form::kType || !Form::Fits(h) || Form::Size(h) < 2 ||
        h->index_code_table.empty()) {
        errno = TRIE_E_INDEX_TYPE;
        return nullptr;
    }
    return LatticeSearchOf<Form>(h, lattice, start, type, h->info.key_character_type == TWO_BYTE);
}

}  // namespace

}  // namespace kelva::trie

trie_result* kelva::trie::api::trie_lattice_search_da(tp* h, const vell* lattice, int start,
                                                      int type) {
    return kelva::trie::LatticeSearch<kelva::trie::DaForm>(h, lattice, start, type);
}

trie_result* kelva::trie::api::trie_lattice_search_clct(tp* h, const vell* lattice, int start,
                                                        int type) {
    return kelva::trie::LatticeSearch<kelva::trie::ClctForm>(h, lattice, start, type);
}
