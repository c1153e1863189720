#pragma once
// Replay output on its way to the scene: written by the replay thread, emptied by the
// render pump on the event loop without waiting.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "protocol/bytes.h"

namespace ostrelws {

struct RenderReset {};

struct RenderBatch {
  std::vector<Bytes> commands;  // each one whole command
  bool render = true;
  int64_t index = 0;
};

using RenderItem = std::variant<RenderReset, RenderBatch>;

class RenderQueue {
 public:
  void push(RenderItem item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  std::optional<RenderItem> try_pop() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    std::optional<RenderItem> item(std::in_place, std::move(items_.front()));
    items_.pop_front();
    return item;
  }
  // A seek or a new log makes what is queued obsolete.
  void clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  std::mutex mutex_;
  std::deque<RenderItem> items_;
};

}  // namespace ostrelws
