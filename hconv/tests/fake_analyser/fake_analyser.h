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

// The user dictionary (fake_user_dictionary.cpp).
extern "C" {
void fake_reset_user_dictionary(void);
// Calls of kvo_reload_usrdict, and the list of the last one.
int fake_reloads(void);
const char* fake_last_reload(void);
// Every dictionary function fails with this status (0: they work).
void fake_fail_dictionary(int status);
// Adding a word waits for a signal in the middle of the call.
void fake_pause_in_add(int pause);
}
