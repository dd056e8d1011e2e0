/*
 * Maps a method id to its window bits and its encode and decode functions; an id not in the table
 * gives null.
 */
#include "codec/common/codec.h"
#include "codec/common/lzh_codec.h"
#include "codec/common/stored_codec.h"

namespace {

const Method kMethods[] = {
    {"-lh0-", 0, stored::encode, stored::decode},
    {"-lh5-", 13, lzh::encode, lzh::decode},
    {"-lh6-", 15, lzh::encode, lzh::decode},
    {"-lh7-", 16, lzh::encode, lzh::decode},
};

}  // namespace

const Method* find_method(std::string_view id) {
  for (const Method& m : kMethods)
    if (id == m.id) return &m;
  return nullptr;
}
