// The host environment as the host has it, before any DOS view. Platform
// code only; others use env.h.
#pragma once

#include <optional>
#include <string>

std::optional<std::string> host_env_get(const char* name);
// Sets (or, with nullopt, removes) a variable of this process, so that the
// children started after it see it.
void host_env_set(const char* name, const std::optional<std::string>& value);
