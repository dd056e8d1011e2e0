// The driver's definition rows, for parsing command texts in the search tests.
#pragma once

#include <string>
#include <vector>

#include "cli/parser.h"

namespace search_test {

// A fresh table (working fields cleared), ended by a null entry.
inline std::vector<CommandDef> command_table() {
  auto def = [](const char* name, uint8_t neg, uint8_t list, uint8_t value, uint8_t param,
                const char* dflt) {
    CommandDef d{};
    d.name = name;
    d.negation_allowed = neg;
    d.list_allowed = list;
    d.value_allowed = value;
    d.is_parameter = param;
    d.default_value = dflt;
    return d;
  };
  return {
      def("INP1", 0, 1, 1, 1, nullptr),   def("INP2", 0, 1, 1, 1, nullptr),
      def("INP3", 0, 1, 1, 1, nullptr),   def("EXEC", 1, 0, 0, 0, nullptr),
      def("KEEP", 1, 0, 0, 0, nullptr),   def("DELETE", 1, 0, 0, 0, nullptr),
      def("HELP", 1, 0, 0, 0, nullptr),   def("?", 1, 0, 0, 0, nullptr),
      def("SINCE", 0, 0, 1, 0, "TODAY"),  def("BEFORE", 0, 0, 1, 0, "TODAY"),
      def("EXCLUDE", 0, 1, 1, 0, nullptr), def("SORT", 1, 1, 1, 0, "NAME"),
      def("RECURSE", 1, 0, 0, 0, nullptr), def("XDIR", 1, 0, 0, 0, nullptr),
      def("LHA", 0, 0, 1, 0, nullptr),    def(nullptr, 0, 0, 0, 0, nullptr),
  };
}

}  // namespace search_test
