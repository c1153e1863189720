/*
 * Keeps bodies in a list ordered by last use, with a map from key to list node for lookup; both
 * change together under the mutex, which is released while a body is computed.
 */
#include "viewer/texture_memo.h"

namespace ostrelws {

TextureBody TextureMemo::get(int slot, const std::string& digest, const std::function<TextureBody()>& compute) {
  Key key{slot, digest};
  {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) {
      // Splicing relinks the node without copying it, so the iterator held in the map stays valid.
      entries_.splice(entries_.begin(), entries_, found->second);
      return found->second->second;
    }
  }
  TextureBody computed = compute();
  std::lock_guard lock(mutex_);
  // Two simultaneous misses may both compute; the later one replaces the entry.
  if (auto found = index_.find(key); found != index_.end()) {
    entries_.erase(found->second);
    index_.erase(found);
  }
  entries_.emplace_front(key, computed);
  index_[key] = entries_.begin();
  while (entries_.size() > capacity_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  return computed;
}

}  // namespace ostrelws
