// The conformance table of the reading cursor (reading_pages/expected.txt):
// for each page, how it is read and the chunks it gives, each written as
// "[A]text{1P}" (link, paragraph position, paragraph end), with the
// table's repeat notations expanded. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace kelva::shell::testing {

struct ReadingCase {
    std::string page;
    std::string how;  // "read", "restart" or "caret"
    std::vector<std::string> chunks;
};

// The cases, or an empty list with error set.
std::vector<ReadingCase> LoadReadingTable(const std::string& path, std::string& error);
// One chunk in the table's notation.
std::string ChunkToken(const std::string& text, bool link, int position, bool paragraphEnd);

}  // namespace kelva::shell::testing
