/*
 * Scans one tag's text with a small state machine that steps by whole characters, so the second
 * byte of a double-byte character is not taken for a quote, an equals sign or the closing bracket.
 * A name is collected up to a space or an equals sign and compared with the wanted one; only a
 * quoted value after a matching name is copied out. The result code tells a found value from an
 * absent one, an invalid character and text that ran out.
 */
#include "attribute_finder.h"

#include "page_encoding.h"
#include "platform/cp932.h"

namespace kelva::htmconv {

namespace {

bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

int FindAttribute(std::string_view tag, std::string_view name, uint8_t encoding, uint8_t shift,
                  AttributeValue& value) {
    enum { kBefore, kName, kAfterName, kAfterEquals, kValue } state = kBefore;
    const auto* p = reinterpret_cast<const uint8_t*>(tag.data());
    std::string current;
    bool matched = false, singleQuote = false;
    size_t pos = 0;
    // A name is compared once, at its end; the flag then lasts through blanks and the equals sign
    // until another name ends.
    auto endName = [&] {
        matched = current.size() == name.size() && platform::EqualsNoCase(current, name);
        current.clear();
    };
    while (true) {
        if (pos >= tag.size()) return kAttributeTextEnded;
        const int n = CharLength(p + pos, tag.size() - pos, encoding, shift);
        if (n == 0) return kAttributeInvalid;
        if (n < 0) return kAttributeTextEnded;
        const bool single = n == 1;
        const uint8_t c = p[pos];
        // A single-byte '>' ends the search in every state, even inside quotes, so nothing behind
        // the tag is read.
        if (single && c == '>') return kAttributeAbsent;
        switch (state) {
            case kBefore:
                if (single && !IsBlank(c)) {
                    current.assign(1, char(c));
                    state = kName;
                }
                break;
            case kName:
                if (!single) break;
                if (c == ' ') {
                    endName();
                    state = kAfterName;
                } else if (c == '=') {
                    endName();
                    state = kAfterEquals;
                } else {
                    current += char(c);
                }
                break;
            case kAfterName:
                if (!single || IsBlank(c)) break;
                if (c == '=') {
                    state = kAfterEquals;
                } else {
                    current.assign(1, char(c));
                    state = kName;
                }
                break;
            case kAfterEquals:
                if (single && IsBlank(c)) break;
                if (single && (c == '\'' || c == '"')) {
                    singleQuote = c == '\'';
                    if (matched) {
                        value.text.clear();
                        // In the text A B="xy" the value starts at 5 and its closing quote is at
                        // 7.
                        value.start = pos + 1;
                    }
                    state = kValue;
                } else {
                    // An unquoted value is read as the next name.
                    current.clear();
                    if (single) current += char(c);
                    state = kName;
                }
                break;
            case kValue:
                if (single && c == (singleQuote ? '\'' : '"')) {
                    if (matched) {
                        // An empty value in double quotes counts as absent, while an empty one in
                        // single quotes is found with start equal to end.
                        if (!singleQuote && value.text.empty()) return kAttributeAbsent;
                        value.end = pos;
                        return kAttributeFound;
                    }
                    state = kBefore;
                } else if (matched) {
                    value.text.append(tag.substr(pos, size_t(n)));
                }
                break;
        }
        pos += size_t(n);
    }
}

}  // namespace kelva::htmconv
