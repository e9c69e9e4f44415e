// The terminal's terminfo entry (TERM), read once by whoever asks first: its
// key strings, its colours, its keypad strings. Without terminfo in the
// build, or for an unknown terminal, every answer is "none".
#pragma once

// Null when the capability is absent.
const char* terminfo_string(const char* name);
int terminfo_number(const char* name);  // -1 when absent
bool terminfo_flag(const char* name);
