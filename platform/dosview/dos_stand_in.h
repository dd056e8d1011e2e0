// The DOS form of every host name: valid code page 932, readable, free of
// raw host bytes, and unique in its folder without regard to ASCII case.
//   - a character that code page 932 writes stays as it is, except those a
//     DOS name may not hold (control characters, \ : * ? " < > |) and a
//     blank at the end of the name;
//   - such a character, and a byte that is no UTF-8, becomes "{XX}" (the
//     byte in hex), any other character "{UXXXX}" (its code point);
//   - within a folder, names whose forms meet ignoring case are ordered
//     (exact forms first, then by host bytes): the first keeps its form,
//     each other gets "~N" before its extension, the smallest N that no
//     other form of the folder takes.
// The result depends only on the set of names, never on their order, so
// every program that reads the folder arrives at the same forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The form of one name on its own (no folder to share it with).
std::string dos_stand_in(std::string_view host_name);
// True when the form converts back to exactly the host name.
bool dos_form_is_exact(std::string_view form, std::string_view host_name);
// The stand-in rule over one folder's names: their forms, in their order. forms[i] is left empty when
// the form is the name's own bytes (most names), which saves a copy.
void stand_in_folder_forms(const std::vector<std::string_view>& names, std::vector<std::string>* forms);

// Hash and equality of DOS names ignoring ASCII case outside double-byte
// characters, for sets of forms.
struct DosFoldHash {
  size_t operator()(std::string_view s) const;
};
struct DosFoldEqual {
  bool operator()(std::string_view a, std::string_view b) const;
};
