#include "codecs/video_decoders.h"

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "codecs/h264_decoder.h"
#include "base/debug_log.h"

namespace ostrelws {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto FPS_WINDOW = std::chrono::seconds(2);

void forget_old(std::deque<SteadyClock::time_point>& times, SteadyClock::time_point now) {
  while (!times.empty() && now - times.front() > FPS_WINDOW) times.pop_front();
}

}  // namespace

struct VideoDecoders::Job {
  enum Kind { RESTART, FEED, STOP } kind;
  int slot;
  Bytes data;
};

// The decoder is used by the decode thread only; the rest is shared with readers.
struct VideoDecoders::Slot {
  H264Decoder decoder;

  std::mutex mutex;
  std::optional<DecodedPicture> newest;
  int64_t newest_frame = -1;
  std::string png;
  int64_t png_frame = -1;
  int64_t frames_received = 0;
  std::deque<SteadyClock::time_point> decode_times;

  void take(std::vector<DecodedPicture> pictures) {
    const auto now = SteadyClock::now();
    std::lock_guard lock(mutex);
    frames_received = decoder.pictures_received();
    for (DecodedPicture& picture : pictures) {
      newest = std::move(picture);
      ++newest_frame;
      decode_times.push_back(now);
    }
    forget_old(decode_times, now);
  }
};

VideoDecoders::VideoDecoders(DebugLog& log) : log_(log) {}

VideoDecoders::~VideoDecoders() {
  {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
    queue_.clear();
  }
  queue_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void VideoDecoders::enqueue(Job job) {
  std::lock_guard lock(queue_mutex_);
  if (closing_) return;
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  queue_.push_back(std::move(job));
  queue_changed_.notify_all();
}

void VideoDecoders::restart(int slot) { enqueue({Job::RESTART, slot, {}}); }

void VideoDecoders::feed(int slot, ByteView data) {
  if (!data.empty()) enqueue({Job::FEED, slot, Bytes(data.begin(), data.end())});
}

void VideoDecoders::stop(int slot) { enqueue({Job::STOP, slot, {}}); }

void VideoDecoders::wait_idle() {
  std::unique_lock lock(queue_mutex_);
  // busy_ covers the job that has left the queue but is still being applied.
  queue_changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void VideoDecoders::run() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      apply(job);
    } catch (const std::exception& e) {
      log_(fmt::format("vid_h264_strm decoder error slot={}: {}", job.slot, e.what()));
    }
    lock.lock();
    busy_ = false;
    queue_changed_.notify_all();
  }
}

void VideoDecoders::start_slot(int slot) {
  const std::optional<std::string>& problem = video_decoder::problem();
  if (problem && !problem_logged_) {
    log_(fmt::format("⚠️ H.264 decoding unavailable, video textures stay empty: {}", *problem));
    problem_logged_ = true;
  }
  auto fresh = problem ? nullptr : std::make_shared<Slot>();
  std::lock_guard lock(slots_mutex_);
  if (fresh) {
    slots_[slot] = std::move(fresh);
  } else {
    slots_.erase(slot);
  }
}

void VideoDecoders::apply(Job& job) {
  switch (job.kind) {
    case Job::RESTART:
      start_slot(job.slot);
      return;
    case Job::STOP: {
      std::lock_guard lock(slots_mutex_);
      slots_.erase(job.slot);
      return;
    }
    case Job::FEED: {
      auto slot = find(job.slot);
      // Data for an unknown slot or a dead decoder starts a new one; if decoding is unavailable,
      // the slot is still missing afterwards and the data is dropped.
      if (!slot || !slot->decoder.alive()) {
        start_slot(job.slot);
        slot = find(job.slot);
      }
      // Decoding finishes before take() locks the slot, so readers wait only while results are
      // stored.
      if (slot) slot->take(slot->decoder.feed(job.data));
      return;
    }
  }
}

// The shared pointer keeps a slot alive for its reader even if a stop or restart removes it from
// the map.
std::shared_ptr<VideoDecoders::Slot> VideoDecoders::find(int slot) {
  std::lock_guard lock(slots_mutex_);
  const auto found = slots_.find(slot);
  return found == slots_.end() ? nullptr : found->second;
}

SlotPng VideoDecoders::latest_png(int slot_number) {
  const auto slot = find(slot_number);
  if (!slot) return {};
  std::optional<DecodedPicture> picture;
  int64_t frame = 0;
  {
    std::lock_guard lock(slot->mutex);
    if (slot->newest_frame < 0) return {};
    if (slot->newest_frame == slot->png_frame) return {slot->png, slot->png_frame};
    // Taken out under the lock, since take() may replace newest during encoding.
    picture = slot->newest;
    frame = slot->newest_frame;
  }
  // Encoded outside the lock; of two requests encoding at once, the newer picture stays.
  std::string png = picture_png(*picture);
  // A failed encoding is not cached, so the next call tries again.
  if (png.empty()) return {"", frame};
  std::lock_guard lock(slot->mutex);
  if (frame > slot->png_frame) {
    slot->png = png;
    slot->png_frame = frame;
  }
  return {std::move(png), frame};
}

std::map<int, VideoSlotStats> VideoDecoders::stats() const {
  std::map<int, std::shared_ptr<Slot>> slots;
  {
    std::lock_guard lock(slots_mutex_);
    slots = slots_;
  }
  std::map<int, VideoSlotStats> out;
  for (const auto& [number, slot] : slots) {
    std::lock_guard lock(slot->mutex);
    forget_old(slot->decode_times, SteadyClock::now());
    VideoSlotStats& stats = out[number];
    stats.frames_received = slot->frames_received;
    stats.frames_decoded = slot->newest_frame + 1;
    if (slot->decode_times.size() >= 2) {
      const std::chrono::duration<double> span = slot->decode_times.back() - slot->decode_times.front();
      if (span.count() > 0) stats.fps = static_cast<double>(slot->decode_times.size() - 1) / span.count();
    }
    if (slot->newest) {
      stats.width = slot->newest->width;
      stats.height = slot->newest->height;
    }
  }
  return out;
}

namespace video_decoder {

const std::optional<std::string>& problem() {
  static const std::optional<std::string> found = h264_decoding_problem();
  return found;
}

}  // namespace video_decoder

}  // namespace ostrelws
