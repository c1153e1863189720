/*
 * Keeps a count and runs waiting calls when it moves. A waiter raises its flag and then rereads
 * the count, so a concurrent move is noticed by one side or the other.
 */
#include "base/change_count.h"

namespace ostrelws {

void ChangeCount::move() {
  count_.fetch_add(1);
  if (!anyone_waiting_.load()) return;
  std::vector<std::pair<uint64_t, std::function<void()>>> told;
  {
    std::lock_guard guard(mutex_);
    // Taken out under the lock and run after it, so a callback may register again without
    // deadlock.
    told.swap(waiting_);
    anyone_waiting_.store(false);
  }
  for (auto& entry : told) entry.second();
}

uint64_t ChangeCount::call_after(uint64_t seen, std::function<void()> tell) {
  uint64_t ticket = 0;
  {
    std::lock_guard guard(mutex_);
    ticket = next_ticket_++;
    if (now() == seen) {
      waiting_.emplace_back(ticket, std::move(tell));
      anyone_waiting_.store(true);
      // A move between the first look and the flag did not see the flag.
      if (now() == seen) return ticket;
      // Taken back before the lock is released, so no move can run the call as well.
      tell = std::move(waiting_.back().second);
      waiting_.pop_back();
      anyone_waiting_.store(!waiting_.empty());
    }
  }
  tell();
  return ticket;
}

void ChangeCount::withdraw(uint64_t ticket) {
  std::lock_guard guard(mutex_);
  std::erase_if(waiting_, [ticket](const auto& entry) { return entry.first == ticket; });
  anyone_waiting_.store(!waiting_.empty());
}

}  // namespace ostrelws
