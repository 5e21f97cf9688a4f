// Fixture files for the analysis core's tests: dictionaries built with the
// index builder, and table files, all written into a test's own folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pavo/core.h"
#include "pavo/dict_build.h"
#include "pavo/search.h"
#include "testing/test_support.h"

namespace kelva::pavo::testing {

// A temporary stream holding the bytes, at its start.
std::FILE* Stream(const std::string& bytes);

// UTF-8 text as CP932 bytes.
std::string Sjis(const char8_t* utf8);

using FixtureWord = DictionaryWord;
using kelva::pavo::BuildDictionary;
using kelva::pavo::EntryBody;

// The records of a key: index records in stored order.
std::vector<IndexRecord> Lookup(Core& core, int slot, const std::string& key);

// A core with built-in parameters and every message kept in messages.
struct MessageLog {
    std::vector<std::string> messages;
    void Attach(Core& core) {
        core.sink = [this](const std::string& m) { messages.push_back(m); };
    }
};

// The files of a kernel's folder, CP932 text. An empty cct or ics is not
// written (those two may be missing).
struct KernelFiles {
    std::string symbols;  // morvel.sym
    std::string pos;      // morvel.pos
    std::string ctb, sct, cct, ict, ics;
    std::vector<FixtureWord> words;  // the system dictionary zivadav.idx
    // A user dictionary user.idx when not empty (the slot after the system's).
    std::vector<FixtureWord> userWords;
};

// A matrix file: the sizes, then rcSize rows of lcSize cells of value.
std::string UniformMatrix(int lcSize, int rcSize, int value);

// The analysis fixture: the internal classes and parts of speech of the
// code scheme, a 128 x 65 connection table where every connection is
// possible, a few connection costs, and about thirty words (place names,
// particles, verb stems and endings, counters, symbols).
KernelFiles SampleKernelFiles();

// Writes the files and builds the dictionaries in the folder; false when a
// dictionary cannot be built.
bool WriteKernelFiles(const kelva::testing::TempFolder& dir, const KernelFiles& files);
// Writes the kernel files, small spelling-variation tables and a profile
// "zivadav.prf" into the folder; the profile names the folder as
// dictionary, table and variant-table folder and adds the extra lines
// (UTF-8). Returns the profile's path, empty on failure.
std::string WriteKernelFolder(const kelva::testing::TempFolder& dir, const KernelFiles& files,
                              const char8_t* extra = u8"");
// Writes the files into the folder and opens the core over it in the
// kernel's order (dictionaries, symbols, parts of speech, cost settings,
// unknown words, connection tables, input buffers). 0, or the kernel code
// of the first step that failed (3, 5, 4, 6, 7, 8).
int OpenKernelCore(Core& core, const kelva::testing::TempFolder& dir, const KernelFiles& files);
// The same for the sample files; a failing step fails the test.
std::unique_ptr<Core> OpenSampleCore(const kelva::testing::TempFolder& dir);

// A chain of one-character arcs over the CP932 text, prepared for
// analysis in the core's lattice memory (reset first). Null for text that
// is not double-byte characters.
vell* TextLattice(Core& core, const std::string& text);

// One analysis and the morphs it handed out (virtual ones included).
struct Analysis {
    int result = -1;
    std::vector<Morph*> morphs;
    // "surface/pos" of the words, virtual morphs left out, joined by " ".
    std::string Words(const Core& core) const;
};
Analysis Analyse(Core& core, vell* lattice, int length, int method = SEARCH_BEST, int n = 0,
                 uint16_t cutMask = 0);
Analysis AnalyseText(Core& core, const std::string& text, int method = SEARCH_BEST, int n = 0);

}  // namespace kelva::pavo::testing
