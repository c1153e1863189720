/*
 * Hands replay output over first in, first out, with mutex_ guarding items_ in each method.
 */
#include "recording/render_queue.h"

#include <utility>

namespace ostrelws {

void RenderQueue::push(RenderItem item) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  // Moved only after the item is in, so a pump woken by it finds something to pop.
  pushes.move();
}

std::optional<RenderItem> RenderQueue::try_pop() {
  std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  std::optional<RenderItem> item(std::in_place, std::move(items_.front()));
  items_.pop_front();
  return item;
}

void RenderQueue::clear() {
  std::lock_guard lock(mutex_);
  items_.clear();
}

void RenderQueue::drop_batches() {
  std::lock_guard lock(mutex_);
  // The items that stay keep their order.
  std::erase_if(items_, [](const RenderItem& item) { return std::holds_alternative<RenderBatch>(item); });
}

}  // namespace ostrelws
