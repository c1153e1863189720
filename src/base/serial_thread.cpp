/*
 * One worker thread takes jobs from a queue guarded by a mutex. Running totals of posted and
 * finished jobs let a caller wait for its predecessors, and one condition variable announces both
 * new work and completed work.
 */
#include "base/serial_thread.h"

#include <utility>

namespace ostrelws {

SerialThread::SerialThread() : thread_([this] { run(); }) {}

SerialThread::~SerialThread() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SerialThread::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++posted_;
  }
  changed_.notify_all();
}

void SerialThread::drain() {
  std::unique_lock lock(mutex_);
  const uint64_t target = posted_;
  changed_.wait(lock, [&] { return finished_ >= target; });
}

void SerialThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
    // An empty queue here means ending_ is set, so jobs still queued at destruction run first.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before its waiters hear it finished
    lock.lock();
    ++finished_;
    changed_.notify_all();
  }
}

}  // namespace ostrelws
