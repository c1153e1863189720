/*
 * Drops a slot's bookkeeping and lists the recorded uploads for reporting, in the order of the CRC
 * map.
 */
#include "scene/cache_index.h"

#include "protocol/vocabulary.h"

namespace ostrelws {

void CacheIndex::forget(int slot) {
  for (int type : {CACHE_TYPE_IMAGE, CACHE_TYPE_FONT, CACHE_TYPE_CALIB_BLOB}) crcs.erase({type, slot});
  activations.erase(slot);
}

std::vector<CacheItem> CacheIndex::listed() const {
  std::vector<CacheItem> items;
  for (const auto& [key, crc] : crcs) {
    const auto [type, slot] = key;
    if (slot == CACHE_NON_PERSISTENT_SLOT) continue;
    // Both type and slot must match, so another type in this slot is still listed.
    if (type == CACHE_TYPE_CALIB_BLOB && slot == CACHE_SLOT_FACTORY_CALIB) continue;
    items.push_back({slot, type, crc});
  }
  return items;
}

}  // namespace ostrelws
