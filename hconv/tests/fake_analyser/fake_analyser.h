// The script of the fake analyser library that the engine's tests load in
// place of the real one: the words it knows and what it recorded. The
// tests reach these functions by opening the same library file.
#pragma once

#include <cstddef>

extern "C" {

// Forgets every word and recorded call.
void fake_reset(void);
// A word the analysis cuts out of a text (longest first). unknown: the
// morph is reported as in no dictionary. app: the application data after
// the length word (lengthWord is written before it as given).
void fake_add_word(const char* surface, unsigned char lc, unsigned char rc, unsigned char sc,
                   int pos, int unknown, unsigned lengthWord, const unsigned char* app,
                   size_t appSize);
// The next session creation fails with this status (0: succeeds).
void fake_fail_create(int status);
// What the last session creation was given: 0 profile, 1 system list, 2 user list.
const char* fake_last_init(int which);
int fake_sessions_created(void);
int fake_sessions_alive(void);
}
