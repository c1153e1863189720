#pragma once
// One thread of its own that runs the jobs handed to it one at a time, in the order they
// were handed in: work that must leave the event loop and still keep its order.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrelws {

class SerialThread {
 public:
  SerialThread();
  // Runs what is still queued, then ends the thread.
  ~SerialThread();
  SerialThread(const SerialThread&) = delete;
  SerialThread& operator=(const SerialThread&) = delete;

  // Queues `job` after every job posted before it; a job must not throw.
  void post(std::function<void()> job);
  // Waits until every job posted before the call has run. Blocking: never from the event
  // loop, nor from a job.
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  uint64_t posted_ = 0;
  uint64_t finished_ = 0;
  bool ending_ = false;
  std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace ostrelws
