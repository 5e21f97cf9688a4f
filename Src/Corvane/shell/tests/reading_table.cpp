/*
 * Reads a tab-separated table line by line and turns each data line into a case whose chunk tokens
 * are fully expanded. ParseChunk takes the notation off a token from the outside in, then spells
 * the result again through ChunkToken, so loaded chunks have one spelling whatever order the flags
 * had in the table. The first bad line ends the load: the list comes back empty and error names
 * the file and line.
 */
#include "reading_table.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelva::shell::testing {

namespace {

// "text^N" is the text N times.
std::string ExpandText(const std::string& text) {
    // "ab^3" gives "ababab". A count of zero, or one that is not a number, gives an empty text,
    // which ParseChunk refuses.
    size_t caret = text.rfind('^');
    if (caret == std::string::npos) return text;
    int n = std::atoi(text.c_str() + caret + 1);
    std::string out;
    for (int i = 0; i < n; ++i) out += text.substr(0, caret);
    return out;
}

bool ParseChunk(std::string token, std::vector<std::string>& out) {
    int times = 1;
    size_t star = token.rfind('*');
    // A star is a repeat count only if nothing but digits follow it, so "a*b" stays text. The
    // count is outermost: "[A]ab^2{1P}*3" gives "[A]abab{1P}" three times.
    if (star != std::string::npos && star + 1 < token.size() &&
        token.find_first_not_of("0123456789", star + 1) == std::string::npos) {
        times = std::atoi(token.c_str() + star + 1);
        token.erase(star);
    }
    bool link = token.rfind("[A]", 0) == 0;
    if (link) token.erase(0, 3);
    int position = 0;
    bool paragraphEnd = false;
    if (!token.empty() && token.back() == '}') {
        size_t open = token.rfind('{');
        if (open == std::string::npos) return false;
        for (char c : token.substr(open + 1, token.size() - open - 2)) {
            if (c == '1' || c == '2')
                position = c - '0';
            else if (c == 'P')
                paragraphEnd = true;
            else
                return false;
        }
        token.erase(open);
    }
    std::string text = ExpandText(token);
    if (text.empty() || times < 1) return false;
    for (int i = 0; i < times; ++i) out.push_back(ChunkToken(text, link, position, paragraphEnd));
    return true;
}

}  // namespace

std::string ChunkToken(const std::string& text, bool link, int position, bool paragraphEnd) {
    std::string token = (link ? "[A]" : "") + text;
    if (position || paragraphEnd) {
        token += '{';
        if (position) token += static_cast<char>('0' + position);
        if (paragraphEnd) token += 'P';
        token += '}';
    }
    return token;
}

// On success error is left as it was. A table without cases also gives an empty list, so only
// error tells that from a failure.
std::vector<ReadingCase> LoadReadingTable(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::vector<ReadingCase> cases;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ReadingCase c;
        std::string chunks;
        if (!std::getline(fields, c.page, '\t') || !std::getline(fields, c.how, '\t') ||
            !std::getline(fields, chunks) ||
            (c.how != "read" && c.how != "restart" && c.how != "caret")) {
            error = path + ":" + std::to_string(number) + ": not page, how and chunks";
            return {};
        }
        // A lone "-" is a page that gives no chunks; its list stays empty.
        if (chunks != "-") {
            size_t start = 0;
            for (;;) {
                size_t end = chunks.find(" | ", start);
                std::string token =
                    chunks.substr(start, end == std::string::npos ? end : end - start);
                if (!ParseChunk(token, c.chunks)) {
                    error = path + ":" + std::to_string(number) + ": bad chunk " + token;
                    return {};
                }
                if (end == std::string::npos) break;
                start = end + 3;
            }
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

}  // namespace kelva::shell::testing
