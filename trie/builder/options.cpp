// The index builder's options and the checks that follow them.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "index_builder.h"
#include "trie_banner.h"

namespace kelva::trie::builder {

namespace {

// Fills a Settings object from the command line and then tests whether the choices fit together.
// ParseOptions splits the words into options and hands them to Apply, which checks an option's own
// argument and stores it at once, so a later option overrides an earlier one. CheckSettings has to
// run afterwards: it holds the rules that span several options, and only there do the -B and -E
// range and the split or hybrid layout take effect. Messages pass through Say, which formats the
// whole text before handing it on.
constexpr char kOptions[] = "i:d:c:p:s:m:f:C:a:x:b:H:B:E:M:F:A:G:Q:R:JnqNShtvlVHDe";
constexpr uint32_t kMinAllocUnit = 5120;
constexpr size_t kMyVersionMax = 81;

// A whole unsigned number in the base, nothing else; decimal values stay
// within a signed 32-bit field.
bool Unsigned(const char* text, int base, uint32_t& value) {
    // strtoul would also take leading blanks and a sign, so the first character must be a digit
    // itself. A hexadecimal "0x20" still passes, as it begins with 0.
    const unsigned char first = text ? static_cast<unsigned char>(*text) : 0;
    if (!(base == 16 ? std::isxdigit(first) : std::isdigit(first))) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, base);
    // Trailing text fails, as in "12k". The decimal limit lets callers store the value in an int
    // without it turning negative, and value keeps its old content on failure.
    if (*end != '\0' || errno == ERANGE || v > (base == 16 ? 0xFFFFFFFFul : 0x7FFFFFFFul))
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool Decimal(const char* text, uint32_t& value) {
    return Unsigned(text, 10, value);
}

// "a:b:c" (three values, a < b, c <= b) or "a:b" (two values).
bool Numbers(const char* text, int count, uint32_t out[3]) {
    std::string rest = text;
    for (int k = 0; k < count; ++k) {
        size_t colon = rest.find(':');
        bool last = k == count - 1;
        // A colon must follow every field but the last, so too few and too many fields both fail.
        // "1:50:10" yields 1, 50 and 10, and then passes as 1 < 50 and 10 <= 50.
        if (last != (colon == std::string::npos)) return false;
        if (!Decimal(rest.substr(0, colon).c_str(), out[k])) return false;
        rest = last ? std::string() : rest.substr(colon + 1);
    }
    return count == 2 || (out[0] < out[1] && out[2] <= out[1]);
}

bool Triple(const char* text, uint32_t& a, uint32_t& b, uint32_t& c) {
    // The fields are collected here first, since Numbers may have stored some of them before it
    // fails; the settings change only as a whole.
    uint32_t v[3] = {};
    if (!Numbers(text, 3, v)) {
        Say("format error or specify error of skip_num:base_num:skip_unit input=%s\n", text);
        return false;
    }
    a = v[0], b = v[1], c = v[2];
    return true;
}

// A number argument that is not a number fails like a malformed option.
bool Number(const Settings& s, char option, const char* text, uint32_t& value) {
    if (Decimal(text, value)) return true;
    Say("%s: bad number for option -%c: %s\n", s.program.c_str(), option, text);
    return false;
}

// Applies one option; Fail or Stop end the run.
Parsed Apply(Settings& s, char c, const char* arg) {
    // Build tells ParseOptions to go on with the next option. The options marked with a colon in
    // kOptions use arg and need it non-null; the others get null.
    uint32_t n = 0;
    switch (c) {
        case 'i':
            s.output = arg;
            break;
        case 'd':
            s.input = arg;
            break;
        case 'c':
            if (std::strcmp(arg, "0") == 0) {
                s.keyCharType = ONE_BYTE, s.begin = 0x20, s.end = 0x7F;
            } else if (std::strcmp(arg, "1") == 0) {
                s.keyCharType = ONE_BYTE, s.begin = 0x20, s.end = 0xFF;
            } else if (std::strcmp(arg, "2") == 0) {
                s.keyCharType = TWO_BYTE, s.begin = 0x8100, s.end = 0xFCFF;
            } else {
                Say("unknown optargument for option -c  %s\n", arg);
                PrintUsage(s);
                return Parsed::Fail;
            }
            break;
        case 'B':
        case 'E':
            // The range is only noted here. CheckSettings applies it after all options are read,
            // so it wins over the range set by -c wherever the two stand on the line.
            if (!Unsigned(arg, 16, n)) {
                Say("%s: bad hexadecimal character for option -%c: %s\n", s.program.c_str(), c,
                    arg);
                return Parsed::Fail;
            }
            (c == 'B' ? s.beginOption : s.endOption) = n;
            (c == 'B' ? s.beginGiven : s.endGiven) = true;
            break;
        case 'C':
            if (std::strcmp(arg, "f") == 0) {
                s.codeTableType = 2;
            } else if (std::strcmp(arg, "k") == 0) {
                s.codeTableType = 3;
            } else {
                // Any other word is taken as a file name and not opened here; a table file named f
                // or k has to be given with a path, such as ./f.
                s.codeTableType = 4;
                s.codeTableFile = arg;
            }
            break;
        case 'p':
            if (std::strcmp(arg, "d") == 0) {
                s.dataPosition = ON_DISK;
            } else if (std::strcmp(arg, "m") == 0) {
                s.dataPosition = ON_MEMORY;
            } else {
                PrintUsage(s);
                return Parsed::Fail;
            }
            break;
        case 'b':
            if (std::strcmp(arg, "1") != 0 && std::strcmp(arg, "2") != 0) {
                Say("unknown binary data type %s\n", arg);
                return Parsed::Fail;
            }
            s.dataType = BINARY_DATA;
            // The test above leaves just "1" and "2", so this gives 1 or 2, the field widths that
            // the two-byte header buffer of ReadBinary can hold.
            s.binaryField = arg[0] - '0';
            break;
        case 't':
            s.dataType = TEXT_DATA;
            break;
        case 's':
            if (!Number(s, c, arg, n)) return Parsed::Fail;
            s.dataLength = static_cast<int>(n);
            s.dataLengthGiven = true;
            break;
        case 'H':
        case 'Q':
            // 0 is a real value for both: the default -1 means the option was not given, and
            // CheckSettings tests for >= 0.
            if (!Number(s, c, arg, n)) return Parsed::Fail;
            (c == 'H' ? s.hybrid : s.split) = static_cast<int>(n);
            break;
        case 'R':
            s.splitFile = arg;
            break;
        case 'f':
            if (std::strcmp(arg, "1") == 0) {
                s.countFieldSize = 1, s.maxDataNumber = 255;
            } else if (std::strcmp(arg, "2") == 0) {
                s.countFieldSize = 2, s.maxDataNumber = 65535;
            } else {
                PrintUsage(s);
            }
            break;
        case 'a':
            if (!Number(s, c, arg, n)) return Parsed::Fail;
            if (n < kMinAllocUnit) {
                Say("allocation unit size must be greater than %d\n", int(kMinAllocUnit));
                return Parsed::Fail;
            }
            s.allocUnit = n;
            break;
        case 'x':
            if (!Number(s, c, arg, n)) return Parsed::Fail;
            s.resetUnit = n;
            break;
        case 'S':
            s.compact = true;
            break;
        case 'N':
            s.prohibit = true;
            break;
        case 'J':
            // Mapping at open also switches on the no-growth flag of -N.
            s.mmap = s.prohibit = true;
            break;
        case 'M':
            if (std::strcmp(arg, "d") == 0 || std::strcmp(arg, "D") == 0) {
                s.indexType = TRIE_DOUBLE_ARRAY;
            } else if (std::strcmp(arg, "c") == 0 || std::strcmp(arg, "C") == 0) {
                s.indexType = TRIE_CLCT;
            } else if (std::strcmp(arg, "i") == 0 || std::strcmp(arg, "I") == 0) {
                // The refusal waits for CheckSettings, so a later -h or -v on the same line still
                // prints its text and stops first.
                s.dagRequested = true;
            } else {
                Say("unknown trie type %s\n", arg);
                return Parsed::Fail;
            }
            break;
        case 'F':
            if (!Triple(arg, s.buildSkip, s.buildBase, s.buildResetSkip)) return Parsed::Fail;
            break;
        case 'A':
            if (!Triple(arg, s.updateSkip, s.updateBase, s.updateReset)) return Parsed::Fail;
            break;
        case 'G': {
            uint32_t v[3] = {};
            if (!Numbers(arg, 2, v)) {
                Say("format error or specify error of skip_num:base_num:skip_unit input=%s\n", arg);
                return Parsed::Fail;
            }
            s.cacheBuckets = v[0], s.cacheUnits = v[1];
            break;
        }
        case 'm':
            if (std::strlen(arg) > kMyVersionMax) {
                Say("version text longer than %d bytes: %s\n", int(kMyVersionMax), arg);
                return Parsed::Fail;
            }
            s.myVersion = arg;
            s.myVersionGiven = true;
            break;
        case 'h':
            PrintUsage(s);
            return Parsed::Stop;
        case 'v':
        case 'V':
            Say("%s\nmajor   %s\nminior  %s\nint     %d\n", s.program.c_str(), kVersionBanner,
                kMinorVersionBanner, int(TRIE_INTEGER_VERSION));
            return Parsed::Stop;
        case 'l':
            s.reports = true;
            break;
        case 'D':
            s.dumps = true;
            break;
        case 'q':
            s.quiet = true;
            break;
        case 'n':
            s.status = true;
            break;
        case 'e':
            s.speed = true;
            break;
    }
    return Parsed::Build;
}

}  // namespace

// The builder's messages go through the library's message sink, whole.
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass only measures. It uses up args, so the second pass needs the copy; a negative
    // result sends nothing, but the copy is still closed.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n >= 0) {
        // vsnprintf also writes a closing zero, hence the extra byte, which the resize removes
        // again.
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
        Message(text.c_str());
    }
    va_end(again);
}

void PrintUsage(const Settings& s) {
    Say("usage: %s [options]\n"
        "  -i file    index output (standard output)\n"
        "  -d file    input (standard input)\n"
        "  -t         text input: key TAB data\n"
        "  -b 1|2     binary input with 1- or 2-byte length fields\n"
        "  -c 0|1|2   keys: one-byte 0x20-0x7F, one-byte 0x20-0xFF, two-byte 0x8100-0xFCFF\n"
        "  -B hex -E hex  begin and end character\n"
        "  -C f|k|file    code table by frequency, by character value, or from a file\n"
        "  -p d|m     data on disk or on memory\n"
        "  -s n       inline record length\n"
        "  -H n       hybrid records with n inline data bytes\n"
        "  -Q n       split records with n inline data bytes\n"
        "  -R file    split file (ctrie.split)\n"
        "  -f 1|2     record count field of 1 or 2 bytes\n"
        "  -a n       allocation unit (65536)\n"
        "  -x n       base search reset unit (1000)\n"
        "  -M d|c     double array or compressed trie with check label\n"
        "  -F a:b:c   build parameters skip_num:base_num:skip_unit (1:50:10)\n"
        "  -A a:b:c   update parameters skip_num:base_num:skip_unit (40:1000:40)\n"
        "  -G a:b     record cache buckets:entries (149:20)\n"
        "  -m text    version text\n"
        "  -S compact  -N no growth  -J map at open  -q quiet  -n status  -l reports\n"
        "  -D dumps  -e speed test  -v version  -h this text\n",
        s.program.c_str());
}

Parsed ParseOptions(int argc, char** argv, Settings& s) {
    if (argc > 0 && argv[0]) s.program = argv[0];
    for (int index = 1; index < argc; ++index) {
        const char* arg = argv[index];
        // The first word that is no option ends the parse, as do a lone "-" and "--"; what follows
        // is ignored without an error.
        if (!arg || arg[0] != '-' || arg[1] == '\0') break;
        if (std::strcmp(arg, "--") == 0) break;
        // One word can hold several options: "-nq" sets both, and "-ns4" sets n and then gives s
        // the value 4. pos is stepped in the body because a value ends the word early.
        for (int pos = 1; arg[pos] != '\0';) {
            const char c = arg[pos];
            // The colon in kOptions only marks options with an argument, so it must not be found
            // as an option itself.
            const char* optionEntry = c == ':' ? nullptr : std::strchr(kOptions, c);
            if (!optionEntry) {
                Say("%s: illegal option -- %c\n", s.program.c_str(), c);
                return Parsed::Fail;
            }
            const char* value = nullptr;
            if (optionEntry[1] == ':') {
                if (arg[pos + 1] != '\0') {
                    value = arg + pos + 1;
                } else if (index + 1 < argc && argv[index + 1]) {
                    // The next word is taken whatever it looks like, even with a leading dash, and
                    // the raised index keeps it from being parsed again.
                    value = argv[++index];
                } else {
                    Say("%s: option requires an argument -- %c\n", s.program.c_str(), c);
                    return Parsed::Fail;
                }
            }
            Parsed p = Apply(s, c, value);
            if (p != Parsed::Build) return p;
            if (value) break;
            ++pos;
        }
    }
    return Parsed::Build;
}

// Some steps also write to s, so the order counts: the tests on text input need the data type as
// parsed, before split or hybrid mode replaces it.
bool CheckSettings(Settings& s) {
    if (s.dagRequested) {
        Say("no specification of DAG FILE\n");
        return false;
    }
    if (s.beginGiven != s.endGiven) {
        Say("begin_code and end_code must not be 0x0\n");
        return false;
    }
    if (s.beginGiven) {
        const uint32_t b = s.beginOption, e = s.endOption;
        if (b >= e) {
            Say("begin_code(%x) must be smaller than end_code(%x)\n", b, e);
            return false;
        }
        if ((s.keyCharType == ONE_BYTE && e > 0xFF) || e > 0xFFFF) {
            Say("max code range over begin_code(%x) end_code(%x)\n", b, e);
            return false;
        }
        // The table has e - b + 2 entries, one beyond the number of characters. For 0x8100 to
        // 0xFCFF that is 31745; a difference of 0xFFFD gives 0xFFFF, the largest size allowed.
        if (s.keyCharType == TWO_BYTE && e - b > 0xFFFD) {
            Say("Max size over of code conversion table begin_code(%x) end_code(%x), table "
                "size=%d table size max = %d\n",
                b, e, int(e - b + 2), 0xFFFF);
            return false;
        }
        s.begin = b, s.end = e;
    }
    if (s.dataType == TEXT_DATA && s.dataPosition == ON_MEMORY) {
        Say("you cannot use -t and -p m option at once\n");
        return false;
    }
    if (s.indexType == TRIE_CLCT && s.keyCharType == TWO_BYTE) {
        Say("Compressed Trie with check label is only supported\n");
        Say("for one byte character\n");
        return false;
    }
    if (s.hybrid >= 0 && s.split >= 0) {
        Say("you cannot use -Q and -H option at once\n");
        Say("data for hybrid mode must be binary\n");
        return false;
    }
    // Text is the default type, so -H without -b fails here too; the same goes for -Q below.
    if (s.hybrid >= 0 && s.dataType == TEXT_DATA) {
        Say("you cannot use -H and -t option at once\n");
        Say("data for hybrid mode must be binary\n");
        return false;
    }
    if (s.split >= 0 && s.dataType == TEXT_DATA) {
        Say("you cannot use -Q and -t option at once\n");
        Say("data for split mode must be binary\n");
        return false;
    }
    if (s.split >= 0) {
        s.dataType = s.dataPosition = SPLIT;
        // The inline record is the n data bytes plus 4 more, so -Q 12 makes it 16 and overrides a
        // length given with -s. CheckRecord then demands exactly this size.
        s.dataLength = s.split + 4;
        s.dataLengthGiven = true;
    } else if (s.hybrid >= 0) {
        s.dataType = s.dataPosition = HYBRID;
        s.dataLength = s.hybrid + 4;
        s.dataLengthGiven = true;
    }
    return true;
}

}  // namespace kelva::trie::builder
