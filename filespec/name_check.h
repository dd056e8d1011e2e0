// The 8.3 check of one path component, with bracket sets ("A[BC]D.TXT").
#pragma once

constexpr int kMaxNameLength = 12;  // name, dot and extension together

// Splits at the first '.' (no dot: the extension part is "."), and counts
// each part: by bytes, or, for a part holding a '[', with each set "[...]"
// counting one. Returns 1 when a part holds a set, 0 when none does, -1 when
// a part holds a '[' but no ']'. Brackets count only as single-byte characters.
int analyse_name(const char* component, int* name_count, int* ext_count);

// True when the component passes the check: without sets at most
// kMaxNameLength bytes, with sets name count + extension count at most that.
bool passes_name_check(const char* component);
