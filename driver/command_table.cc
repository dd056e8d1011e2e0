/*
 * Defines the table that the command parser walks, with the constant columns filled in and the
 * working fields cleared. A null name marks the end, so that row has to stay last.
 */
#include "driver/command_table.h"

namespace {

// name, negation, list, value, parameter, default
constexpr CommandDef def(const char* name, uint8_t negation, uint8_t list, uint8_t value, uint8_t parameter,
                         const char* default_value) {
  return {name, negation, list, value, parameter, default_value, 0, 0, nullptr, nullptr, nullptr};
}

}  // namespace

// With the bound fixed by kCommandDefCount, a row added without raising that constant does not
// compile.
CommandDef COMMAND_TABLE[kCommandDefCount + 1] = {
    def("INP1", 0, 1, 1, 1, nullptr),  // start directories
    def("INP2", 0, 1, 1, 1, nullptr),  // archive name
    def("INP3", 0, 1, 1, 1, nullptr),  // archiver response-file name
    def("EXEC", 1, 0, 0, 0, nullptr),
    def("KEEP", 1, 0, 0, 0, nullptr),
    def("DELETE", 1, 0, 0, 0, nullptr),
    def("HELP", 1, 0, 0, 0, nullptr),
    def("?", 1, 0, 0, 0, nullptr),
    def("SINCE", 0, 0, 1, 0, "TODAY"),
    def("BEFORE", 0, 0, 1, 0, "TODAY"),
    def("EXCLUDE", 0, 1, 1, 0, nullptr),
    def("SORT", 1, 1, 1, 0, "NAME"),
    def("RECURSE", 1, 0, 0, 0, nullptr),
    def("XDIR", 1, 0, 0, 0, nullptr),
    def("LHA", 0, 0, 1, 0, nullptr),
    def(nullptr, 0, 0, 0, 0, nullptr),
};
