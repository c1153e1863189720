#pragma once
// The scene's lock: re-entrant and timed. Whoever takes it as it is may change the scene,
// so the outermost release moves the scene's change count; pages and sleeping tasks learn
// from that count that what is drawn may have changed. A holder that only reads takes
// `for_reading`, which moves nothing, and calls `changed()` when it changed something after
// all. A reader taken for a writer costs only a needless document; the reverse would leave
// a page behind, so writing is the default.
#include <chrono>
#include <mutex>
#include <utility>

#include "base/change_count.h"

namespace ostrelws {

class SceneLock {
 public:
  explicit SceneLock(ChangeCount& changes) : for_reading(*this), changes_(changes) {}
  SceneLock(const SceneLock&) = delete;
  SceneLock& operator=(const SceneLock&) = delete;

  void lock() {
    mutex_.lock();
    enter(true);
  }
  bool try_lock() { return mutex_.try_lock() && enter(true); }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    return mutex_.try_lock_for(wait) && enter(true);
  }
  void unlock() { leave(); }

  // The holder changed what is drawn under a reading hold.
  void changed() { changed_ = true; }

  // The same lock for holders that change nothing a page shows.
  class Reading {
   public:
    explicit Reading(SceneLock& lock) : lock_(lock) {}
    void lock() {
      lock_.mutex_.lock();
      lock_.enter(false);
    }
    bool try_lock() { return lock_.mutex_.try_lock() && lock_.enter(false); }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
      return lock_.mutex_.try_lock_for(wait) && lock_.enter(false);
    }
    void unlock() { lock_.leave(); }

   private:
    SceneLock& lock_;
  };
  Reading for_reading;

 private:
  // Only the holder touches the depth and the flag.
  bool enter(bool writes) {
    ++depth_;
    changed_ = changed_ || writes;
    return true;
  }
  void leave() {
    const bool moved = --depth_ == 0 && std::exchange(changed_, false);
    mutex_.unlock();
    if (moved) changes_.move();
  }

  std::recursive_timed_mutex mutex_;
  int depth_ = 0;
  bool changed_ = false;
  ChangeCount& changes_;
};

}  // namespace ostrelws
