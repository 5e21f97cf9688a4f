// Any bytes as a page's answer to the page interface: an element record,
// a count, a document record, an element found by its id. A page controls
// these answers, so each must be taken as what was asked for or as "not
// there", never as anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/page_interface.h"
#include "web/web_view.h"

using kelva::shell::CScriptPage;
using kelva::web::ScriptValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ScriptValue answer;
    answer.kind = static_cast<ScriptValue::Kind>(data[0] % 7);
    answer.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (size >= 9) {
        double number;
        __builtin_memcpy(&number, data + 1, sizeof number);
        answer.number = number;
    }
    answer.boolean = size > 1 && (data[1] & 1);

    if (auto info = kelva::shell::ParseElementInfo(answer.text)) {
        if (info->tag.empty() || info->maxLength < -1) __builtin_trap();
    }
    if (auto count = kelva::shell::ParseCount(answer, 10000)) {
        if (*count < 0 || *count > 10000) __builtin_trap();
    }
    CScriptPage page([&](const std::string&, const std::map<std::string, std::string>&) {
        return answer;
    });
    page.GetDocument({});
    page.GetFrameCount({0});
    if (auto element = page.GetElementHtmlById({}, "KelvaInformation", 4096)) {
        if (element->html && element->html->size() > answer.text.size()) __builtin_trap();
    }
    page.GetElement({}, 0);
    page.GetActiveElement({});
    page.GetBodyHtml({});
    page.GetWindowName({});
    return 0;
}
