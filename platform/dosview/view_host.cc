#include "platform/dosview/view_host.h"

#include <atomic>

#include "platform/host_posix.h"

namespace {

// Read without a lock: the folder-forms cache asks while holding its own,
// and the drive map while holding its own.
std::atomic<Host*> g_bound{nullptr};

}  // namespace

Host& view_host() {
  Host* h = g_bound.load();
  return h ? *h : posix_host();
}

void view_host_bind(Host* host) { g_bound.store(host); }

void view_host_forget(const Host& host) {
  Host* h = const_cast<Host*>(&host);
  g_bound.compare_exchange_strong(h, nullptr);
}
