/*
 * Records the calls StreamingWriter makes to put, with and without a thread, and checks their
 * order and number. Plain variables suffice for the vector and the flag, as they are read only
 * after finish() or the destructor has joined the thread.
 */
#include "archiver/add/streaming_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(StreamingWriterTest, PutsEveryListedInputInOrder) {
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(threaded);
    std::vector<uint32_t> put;
    {
      StreamingWriter w([&](uint32_t i) { put.push_back(i); return true; }, threaded);
      for (size_t n = 1; n <= 1000; ++n) w.listed(n);
      w.listed(500);  // never goes back
      w.finish();
      w.finish();
    }
    ASSERT_EQ(put.size(), 1000u);
    for (uint32_t i = 0; i < put.size(); ++i) EXPECT_EQ(put[i], i);
  }
}

TEST(StreamingWriterTest, StopsWhenAPutSaysSo) {
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(threaded);
    std::atomic<int> calls{0};
    StreamingWriter w([&](uint32_t i) { ++calls; return i < 9; }, threaded);
    w.listed(100);
    w.finish();
    // Inputs 0 to 8 return true and input 9 returns false, so ten calls are made and the other 90
    // are not put.
    EXPECT_EQ(calls.load(), 10);
  }
}

TEST(StreamingWriterTest, NothingListedNothingPut) {
  bool called = false;
  {
    StreamingWriter w([&](uint32_t) { called = true; return true; }, true);
  }
  EXPECT_FALSE(called);
}

}  // namespace
