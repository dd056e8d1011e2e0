/*
 * Lays a set of variables over another host's environment, for single lookups and for the whole
 * list alike.
 */
#include "platform/forwarding_host.h"

std::optional<std::string> EnvOverlayHost::env_get(const char* name) {
  auto it = vars_.find(name);
  // A name mapped to nullopt is answered here too; falling through to the base would bring a
  // removed variable back.
  if (it != vars_.end()) return it->second;
  return base_.env_get(name);
}

std::vector<std::string> EnvOverlayHost::environment() { return apply(base_.environment(), vars_); }

// Entries named in vars are dropped first, then those with a value are appended in name order.
// With A set to 1 and B removed, "B=2", "C=3" becomes "C=3", "A=1".
std::vector<std::string> EnvOverlayHost::apply(std::vector<std::string> all, const Variables& vars) {
  if (vars.empty()) return all;
  std::vector<std::string> out;
  out.reserve(all.size() + vars.size());
  for (std::string& e : all) {
    size_t eq = e.find('=');
    if (vars.count(e.substr(0, eq)) == 0) out.push_back(std::move(e));
  }
  for (const auto& v : vars)
    if (v.second) out.push_back(v.first + "=" + *v.second);
  return out;
}
