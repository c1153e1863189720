#include "recording/command_logger.h"

#include <fcntl.h>
#include <unistd.h>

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


CommandLogger::CommandLogger(DebugLog& log, fs::path dir) : log_(log), dir_(std::move(dir)) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
}

CommandLogger::~CommandLogger() { close_file(); }

void CommandLogger::close_file() {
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
  const std::string text =
      format_log_line({idx_, now, decode_ts > 0.0 ? decode_ts : now, opcode, is_zlib, pkt_id}, command);
  ++idx_;
  append_line(text);
  // A session that runs all day must not fill the disk: the clean-up of old files at each
  // start bounds the folder once a file is bounded too.
  if (size_cap_ > 0 && written_ >= size_cap_) {
    const std::string closed = current_name_.value_or("");
    const std::string next = start_locked();
    log_(fmt::format("Command log {} reached {} MiB; the session goes on in {}", closed, size_cap_ >> 20, next));
  }
}

void CommandLogger::log_event(std::string_view event, std::string_view members) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  std::string text = fmt::format(R"({{"ts": {}, "event": )", real_text(wall_time_s()));
  append_json_string(text, event);
  if (!members.empty()) {
    text += ", ";
    text += members;
  }
  text += "}\n";
  append_line(text);
}

void CommandLogger::append_line(const std::string& text) {
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  const std::string name = current_name_.value_or("");
  if (done == text.size()) {
    written_ += done;
    if (unwritten_ > 0) {
      log_(fmt::format("Command log {}: writing again ({} commands were not recorded)", name, unwritten_));
    }
    unwritten_ = 0;
    return;
  }
  if (done > 0 && (::ftruncate(fd_, static_cast<off_t>(written_)) != 0 ||
                   ::lseek(fd_, static_cast<off_t>(written_), SEEK_SET) < 0)) {
    log_(fmt::format("Command log {}: a cut line could not be taken back ({})", name, std::strerror(errno)));
  }
  if (unwritten_ == 0) {
    log_(fmt::format("❌ Command log {}: writing failed ({}); commands are not recorded until it works again", name,
                     std::strerror(error)));
  }
  ++unwritten_;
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
