#pragma once
// What the glasses keep of each cache slot besides its bytes: the CRC of every upload by
// (type, slot), in the order the uploads first came, which the handshake's cache list
// reports; and every target each slot was activated to, in order, duplicates kept.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "protocol/packets.h"
#include "scene/ordered_map.h"

namespace ostrelws {

struct CacheIndex {
  OrderedMap<std::pair<int, int>, uint32_t> crcs{};
  std::map<int, std::vector<int>> activations{};

  // A cleared slot: its image, font and calibration CRCs and its activations go; geometry
  // and sound keep theirs, as their caches keep the uploads.
  void forget(int slot);
  void clear() {
    crcs.clear();
    activations.clear();
  }
  // The uploads as the cache lists report them, in upload order, without the
  // non-persistent slot and the calibration blob, which the lists put first themselves.
  std::vector<CacheItem> listed() const;
};

}  // namespace ostrelws
