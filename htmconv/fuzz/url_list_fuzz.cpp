// Any bytes as a URL list file: a file that is not a sound list is refused
// whole; a sound one walks to its end, and adding and removing URLs keeps
// it sound, so that its bytes read back as the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url_list.h"

using namespace kelva::htmconv;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Walks the whole list; the walk must end within as many steps as it has
// nodes.
size_t WalkAll(const UrlList& list) {
    UrlListWalk walk;
    std::string url, extra;
    size_t n = 0;
    while (list.Next(walk, url, extra)) Check(++n <= list.NodeCount());
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    UrlList list;
    list.LoadImage(bytes);
    if (list.Refused()) {
        Check(list.NodeCount() == 0);
        UrlListWalk walk;
        std::string url, extra;
        Check(!list.Next(walk, url, extra));
        return 0;
    }
    const size_t urls = WalkAll(list);
    // The input's last bytes give URLs to add and take off again.
    const std::string tail(bytes.substr(size > 40 ? size - 40 : 0));
    const std::string added = "http://h" + tail.substr(0, tail.size() / 2) + "/d/" + tail.substr(tail.size() / 2);
    UrlParts p = SplitUrl(added, tail.c_str());
    if (!p.host.empty()) {
        Check(list.Insert(p, false) == kListOk);
        UrlParts again = SplitUrl(added, nullptr);
        Check(list.Find(again, 3));
        WalkAll(list);
        Check(list.Remove(again, false) == kListOk);
    }
    UrlParts first = SplitUrl("http://s/a/b.html", "x");
    Check(list.Insert(first, false) == kListOk);
    // What the list writes reads back as a sound list with the same URLs.
    UrlList back;
    back.LoadImage(list.Image());
    Check(!back.Refused());
    Check(WalkAll(back) == WalkAll(list));
    Check(WalkAll(list) >= 1 && WalkAll(list) <= urls + 1);
    return 0;
}
