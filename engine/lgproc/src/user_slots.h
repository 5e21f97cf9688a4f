// The user dictionaries of a context: loading them through the shared
// registry, releasing them, and marking them in use for an analysis.
// Every function here runs under the library's lock.
#pragma once

#include <string>

#include "analysis_context.h"
#include "user_registry.h"

namespace kelva::lgproc {

UserRegistry RegistryOf(AnalysisContext& c);

// Loads the 15 paths (null or empty: none) as the context's new set of
// user dictionaries; dictionaries the context already uses keep their
// records. Sets bit 1+i of mask for each path i that could not be used.
// 0; -3 (registry or memory exhausted: nothing changes); -4 (the first
// path was given but nothing loaded: nothing changes).
int LoadUserDictionaries(AnalysisContext& c, const char* const* paths, int& mask);
void ReleaseUserDictionaries(AnalysisContext& c);

// Marks every dictionary of the context in use for an analysis and
// points the views at their records; -23 while one is being edited.
int BeginUserDictionaryUse(AnalysisContext& c);
void EndUserDictionaryUse(AnalysisContext& c);

// True when a context of any process is editing the file.
bool FileBeingEdited(const std::string& path);
// Notes that a context of this process starts or ends editing the file.
void MarkEditing(const std::string& path, bool on);

// Clears the edit mark of an entry whose editor no longer holds its edit
// lock; true when the entry is still being edited.
bool StillEditing(UserRegistry& registry, uint32_t entry);

}  // namespace kelva::lgproc
