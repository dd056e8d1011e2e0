// The host environment as the host has it, before any DOS view. Platform
// code only; others use env.h.
#pragma once

#include <optional>
#include <string>

std::optional<std::string> host_env_get(const char* name);
