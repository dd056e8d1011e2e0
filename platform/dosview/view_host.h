// The Host through which the DOS view (the drive map, DOS names, folder
// forms) reaches the host: the one the drive map was last made from
// (drives_init binds it), the real host before that. The drive map is made
// once at a program's start and is process-wide, so its Host is too, rather
// than threaded through every path translation. Platform code only.
#pragma once

#include "platform/host.h"

Host& view_host();
// Only drives_init binds; null goes back to the real host.
void view_host_bind(Host* host);
// `host` is going away: if it is bound, the real host serves from now on.
void view_host_forget(const Host& host);
