#pragma once
// Replay output on its way to the scene: written by the replay thread, emptied by the
// render pump on the event loop without waiting.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/change_count.h"
#include "scene/replay_timeline.h"

namespace ostrelws {

struct RenderReset {};

struct RenderBatch {
  std::vector<Bytes> commands;  // each one whole command
  bool render = true;
  int64_t index = 0;
};

using RenderItem = std::variant<RenderReset, RenderBatch, ReplayTimeline>;

class RenderQueue {
 public:
  void push(RenderItem item);
  std::optional<RenderItem> try_pop();
  // A seek or a new log makes what is queued obsolete.
  void clear();
  // Commands released before the scene was cleared must not draw on it; resets and
  // timelines stay.
  void drop_batches();

  // Moves with every push, so that the pump can sleep while the queue is empty.
  ChangeCount pushes;

 private:
  std::mutex mutex_;
  std::deque<RenderItem> items_;
};

}  // namespace ostrelws
