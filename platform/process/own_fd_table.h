// A thread of its own descriptor table. Opening and closing take a lock on
// the table; threads that open thousands of small files each second spend
// most of their time waiting on one another when they share it.
#pragma once

// Gives the calling thread a table of its own holding only descriptors
// 0-2: what it opens from now on only it can use, and what other threads
// open it cannot see. False (nothing changed) where the system cannot.
bool take_own_fd_table();
