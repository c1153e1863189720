#include "recording/command_logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "recording/log_files.h"
#include "recording/log_line.h"

namespace ostrelws {
namespace fs = std::filesystem;


// The folder is made by the first session: a process that records nothing (an offline
// render) leaves none behind.
CommandLogger::CommandLogger(DebugLog& log, fs::path dir) : log_(log), dir_(std::move(dir)) {
  flusher_ = std::jthread([this](std::stop_token stop) { flush_loop(stop); });
}

CommandLogger::~CommandLogger() {
  flusher_.request_stop();
  flusher_.join();
  close_file();
}

void CommandLogger::flush_loop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    flusher_idle_ = true;
    const bool lines = wake_.wait(lock, stop, [this] { return !pending_.empty(); });
    flusher_idle_ = false;
    if (!lines) break;
    // The lines of one interval go together; the parser's flush at the end of each message
    // usually comes first.
    wake_.wait_until(lock, stop, pending_since_ + FLUSH_INTERVAL, [] { return false; });
    flush_locked();
  }
}

void CommandLogger::close_file() {
  flush_locked();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  file_open_ = false;
}

std::string CommandLogger::start_session() {
  std::lock_guard lock(mutex_);
  return start_locked();
}

std::string CommandLogger::start_locked() {
  close_file();
  cleanup_old_logs(dir_);
  std::error_code ec;
  fs::create_directories(dir_, ec);
  // Two sessions started within one millisecond would share a name, and the second
  // would truncate the first; the stamp moves on until the name is free. It never goes
  // back, so files rolled over in quick succession still sort in the order written.
  auto start = std::max(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()),
                        last_start_ + std::chrono::milliseconds(1));
  std::string name = session_file_name(start);
  while (fs::exists(dir_ / name, ec)) {
    start += std::chrono::milliseconds(1);
    name = session_file_name(start);
  }
  last_start_ = start;
  current_name_ = name;
  manual_stop_ = false;
  written_ = 0;
  fd_ = ::open((dir_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  open_failed_ = fd_ < 0;
  if (open_failed_) log_("❌ Command log could not be created: " + (dir_ / name).string());
  file_open_ = fd_ >= 0;
  return name;
}

void CommandLogger::set_size_cap(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  size_cap_ = bytes;
}

void CommandLogger::stop_session() {
  std::lock_guard lock(mutex_);
  close_file();
  manual_stop_ = true;
}

void CommandLogger::close() {
  std::lock_guard lock(mutex_);
  close_file();
}

void CommandLogger::log_command(int opcode, ByteView command, double decode_ts, bool is_zlib, int pkt_id) {
  const bool was_open = file_open_;
  std::lock_guard lock(mutex_);
  // Checked again under the lock: a session another thread is starting right now must not
  // be replaced by a second one.
  // After a failed open only an explicit start tries again, so an unwritable folder
  // costs one message rather than a folder scan and a message per command.
  if (!was_open && fd_ < 0) {
    if (manual_stop_ || open_failed_) return;
    start_locked();
  }
  if (opcode == OUT_OPCODE_SYSTEM_INFO || opcode == OUT_OPCODE_ZLIB) return;
  if (fd_ < 0) return;
  const double now = wall_time_s();
  const std::size_t before = pending_.size();
  append_log_line(pending_, {idx_, now, decode_ts > 0.0 ? decode_ts : now, opcode, is_zlib, pkt_id}, command);
  ++idx_;
  note_pending(before);
  // A session that runs all day must not fill the disk: the clean-up of old files at each
  // start bounds the folder once a file is bounded too.
  if (size_cap_ > 0 && written_ + pending_.size() >= size_cap_) {
    const std::string closed = current_name_.value_or("");
    const std::string next = start_locked();
    log_(fmt::format("Command log {} reached {} MiB; the session goes on in {}", closed, size_cap_ >> 20, next));
  }
}

bool CommandLogger::log_event(std::string_view event, std::string_view members) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return false;
  pending_ += R"({"ts": )";
  append_real_text(pending_, wall_time_s());
  pending_ += R"(, "event": )";
  append_json_string(pending_, event);
  if (!members.empty()) {
    pending_ += ", ";
    pending_ += members;
  }
  pending_ += "}\n";
  flush_locked();
  return true;
}

void CommandLogger::note_pending(std::size_t before) {
  if (pending_.size() >= FLUSH_BYTES) {
    flush_locked();
  } else if (before == 0) {
    pending_since_ = std::chrono::steady_clock::now();
    if (flusher_idle_) wake_.notify_one();
  }
}

void CommandLogger::flush() {
  std::lock_guard lock(mutex_);
  flush_locked();
}

void CommandLogger::flush_locked() {
  if (pending_.empty()) return;
  std::size_t done = 0;
  int error = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  std::size_t kept = done;
  if (done < pending_.size()) {
    const std::size_t last_end = done == 0 ? std::string::npos : pending_.rfind('\n', done - 1);
    kept = last_end == std::string::npos ? 0 : last_end + 1;
  }
  const std::string name = current_name_.value_or("");
  if (kept < done && (::ftruncate(fd_, static_cast<off_t>(written_ + kept)) != 0 ||
                      ::lseek(fd_, static_cast<off_t>(written_ + kept), SEEK_SET) < 0)) {
    log_(fmt::format("Command log {}: a cut line could not be taken back ({})", name, std::strerror(errno)));
  }
  written_ += kept;
  const auto lost = std::count(pending_.begin() + static_cast<std::ptrdiff_t>(kept), pending_.end(), '\n');
  pending_.clear();
  if (lost == 0) {
    if (unwritten_ > 0) {
      log_(fmt::format("Command log {}: writing again ({} commands were not recorded)", name, unwritten_));
    }
    unwritten_ = 0;
    return;
  }
  if (unwritten_ == 0) {
    log_(fmt::format("❌ Command log {}: writing failed ({}); commands are not recorded until it works again", name,
                     std::strerror(error)));
  }
  unwritten_ += lost;
}

std::optional<std::string> CommandLogger::get_current_log_file() const {
  std::lock_guard lock(mutex_);
  // The last name is kept after a stop only to keep the next stamp unique.
  if (fd_ < 0) return std::nullopt;
  return current_name_;
}

bool CommandLogger::is_open_file(const std::string& name) const {
  return fd_ >= 0 && current_name_ && *current_name_ == name;
}

bool CommandLogger::rename_log(const std::string& old_name, const std::string& new_name) {
  std::lock_guard lock(mutex_);
  const bool following = current_name_ && *current_name_ == old_name;
  if (!ostrelws::rename_log(old_name, new_name, dir_)) return false;
  if (following) current_name_ = new_name.ends_with(".txt") ? new_name : new_name + ".txt";
  return true;
}

bool CommandLogger::delete_log(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (is_open_file(name)) return false;
  return ostrelws::delete_log(name, dir_);
}

std::optional<std::string> CommandLogger::protect_log(const std::string& name, bool protect) {
  std::lock_guard lock(mutex_);
  const bool following = current_name_ && *current_name_ == name;
  std::optional<std::string> renamed = ostrelws::protect_log(name, protect, dir_);
  if (renamed && following) current_name_ = renamed;
  return renamed;
}

}  // namespace ostrelws
