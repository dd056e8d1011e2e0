/*
 * Keeps one process-wide flag that says whether commands may end early, and ends the process
 * through std::exit, which runs exit handlers and static destructors but not those of objects on
 * the stack.
 */
#include "platform/process/process_end.h"

#include <atomic>
#include <cstdlib>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::atomic<bool> g_allowed{false};

}  // namespace

void allow_early_process_end() { g_allowed = !kSanitized; }

bool early_process_end_allowed() { return g_allowed; }

void end_process_now(int code) { std::exit(code); }
