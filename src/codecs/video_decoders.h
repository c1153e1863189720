#pragma once
// One long-lived H.264 decoder per video slot. Payloads are handed over without
// waiting: a single decode thread feeds them to the slot's decoder in the order they
// were handed over, keeps the newest picture, and a PNG is made of it only when asked.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/bytes.h"

namespace ostrelws {

class DebugLog;

struct SlotPng {
  std::string png;    // empty when the slot has no picture (yet)
  int64_t frame = 0;  // the picture's number: 0 for the slot decoder's first picture
};

struct VideoSlotStats {
  int64_t frames_received = 0;  // picture starts handed to the decoder
  int64_t frames_decoded = 0;
  double fps = 0;  // decoded pictures per second over the last two seconds
  int width = 0;
  int height = 0;
};

class VideoDecoders {
 public:
  // The decode thread starts with the first payload: a simulator that is never sent a
  // video keeps none. Decode errors go to `log`.
  explicit VideoDecoders(DebugLog& log);
  ~VideoDecoders();  // drops what is still queued and joins the decode thread
  VideoDecoders(const VideoDecoders&) = delete;
  VideoDecoders& operator=(const VideoDecoders&) = delete;

  // Each is queued for the decode thread and returns at once.
  void restart(int slot);             // the slot starts over with a new decoder
  void feed(int slot, ByteView data);  // a slot without a live decoder gets a new one first
  void stop(int slot);                // the slot's decoder goes away

  // The newest picture as PNG, encoded at most once per picture; (empty, 0) without a
  // decoder. Callable from any thread.
  SlotPng latest_png(int slot);
  std::map<int, VideoSlotStats> stats() const;
  // Returns once everything queued so far has been decoded.
  void wait_idle();

 private:
  struct Slot;
  struct Job;

  void run();
  void enqueue(Job job);
  void apply(Job& job);
  void start_slot(int slot);
  std::shared_ptr<Slot> find(int slot);

  DebugLog& log_;
  mutable std::mutex slots_mutex_;
  std::map<int, std::shared_ptr<Slot>> slots_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool closing_ = false;
  bool problem_logged_ = false;  // decode thread only
  std::thread thread_;
};

namespace video_decoder {
// Why pictures cannot be decoded at all, asked once; with a reason, slots get no decoder.
const std::optional<std::string>& problem();
}  // namespace video_decoder

}  // namespace ostrelws
