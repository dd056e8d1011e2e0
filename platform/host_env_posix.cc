/*
 * Reads and changes the process's own environment through getenv, setenv and unsetenv, copying
 * values out before returning.
 */
#include "platform/host_env.h"

#include <stdlib.h>

std::optional<std::string> host_env_get(const char* name) {
  const char* v = ::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

void host_env_set(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}
