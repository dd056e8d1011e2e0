// The DOS form of one host name, appended to a buffer: printable ASCII
// (without '\') stands for itself, anything else goes through the drive
// layer's conversion (cp932, or the host bytes when cp932 cannot write it).
#pragma once

#include <string>
#include <string_view>

// False, with *out unchanged, for a name that no DOS form can carry.
bool append_dos_name(std::string_view host_name, std::string* out);
