#pragma once
// The caches of uploaded assets, one per asset type, by cache slot.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

// The uploads of one asset type by slot.
template <class T>
struct SlotCache {
  std::map<int, T> slots{};

  const T* find(int slot) const {
    const auto it = slots.find(slot);
    return it == slots.end() ? nullptr : &it->second;
  }
};

// Images and geometries keep the non-persistent slot's upload apart from the others (it
// is never written to disk), and a binding may name that slot before its data comes: each
// upload to it then completes the oldest binding waiting.
template <class T>
struct NonPersistentSlotCache : SlotCache<T> {
  std::optional<T> np{};
  std::vector<int> waiting{};  // targets bound to the non-persistent slot, oldest first

  // The non-persistent slot's upload for that slot, else the slot's own.
  const T* find(int slot) const {
    if (slot == CACHE_NON_PERSISTENT_SLOT) return np ? &*np : nullptr;
    return SlotCache<T>::find(slot);
  }
  T& store(int slot, T asset) {
    return slot == CACHE_NON_PERSISTENT_SLOT ? np.emplace(std::move(asset)) : (this->slots[slot] = std::move(asset));
  }
  std::optional<int> take_waiting() {
    if (waiting.empty()) return std::nullopt;
    const int target = waiting.front();
    waiting.erase(waiting.begin());
    return target;
  }
};

// Fonts: the uploads by cache slot with the label each upload gave its font, and the font
// bound to each font slot, the stock fonts at first. A label goes with its slot's upload
// and is shown beside the font bound to the slot of the same number. A binding outlives
// the upload it was made from; only a clear of every slot takes the bindings, the stock
// fonts' too, until they are bound again.
struct FontCache : SlotCache<Bytes> {
  std::map<int, std::string> labels{};
  std::map<int, Bytes> active{};

  // The font bound to `font_slot`, or null.
  const Bytes* bound(int font_slot) const {
    const auto it = active.find(font_slot);
    return it == active.end() ? nullptr : &it->second;
  }
  void erase(int slot) {
    slots.erase(slot);
    labels.erase(slot);
  }
  void clear() {
    slots.clear();
    labels.clear();
    active.clear();
  }
  // Only the stock fonts bound, each labelled "stock"; the uploads stay.
  void bind_stock(const std::map<int, Bytes>& stock) {
    active.clear();
    for (const auto& [slot, font] : stock) {
      active[slot] = font;
      labels[slot] = "stock";
    }
  }
};

}  // namespace ostrelws
