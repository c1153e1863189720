#pragma once
// The recorder of the phone's commands: one JSON line per command into a new file per
// session in the log folder (created with the logger). Lines gather in memory and go to the
// file in one write at the end of each phone message, when FLUSH_BYTES have gathered, and at
// the latest FLUSH_INTERVAL after they were logged; closing a file writes everything.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "parser/command_log_sink.h"
#include "recording/log_names.h"

namespace ostrelws {

class DebugLog;

inline constexpr uint64_t DEFAULT_LOG_MAX_BYTES = 64ull << 20;
// What a crash of the process may lose: lines not yet handed to the system.
inline constexpr std::size_t FLUSH_BYTES = 64 << 10;
inline constexpr std::chrono::milliseconds FLUSH_INTERVAL{5};

class CommandLogger : public CommandLogSink {
 public:
  // What goes wrong with the files is written to `log`.
  CommandLogger(DebugLog& log, std::filesystem::path dir);
  ~CommandLogger() override;
  CommandLogger(const CommandLogger&) = delete;
  CommandLogger& operator=(const CommandLogger&) = delete;

  // Closes the open file, cleans up old ones and starts a new file; returns its name.
  std::string start_session();
  // Closes the file; nothing is recorded until the next start_session.
  void stop_session();
  // Closes the file; the first command logged afterwards starts a new one.
  void close();

  // A file that reaches `bytes` is closed and the session goes on in a new file, the command
  // index running on; 0: no cap.
  void set_size_cap(uint64_t bytes);

  // Called by the interpreter with the scene lock held: the lock order is scene, then this.
  void log_command(int opcode, ByteView command, double decode_ts, bool is_zlib, int pkt_id) override;
  // Writes the lines logged so far; the parser calls it at the end of each phone message.
  void flush() override;

  // A line that is not a command (a link drop, say), with `members` as the JSON object's
  // further members; the replay passes over it. Only into a file already open, and written
  // at once; false when no file is open.
  bool log_event(std::string_view event, std::string_view members);

  bool is_recording() const { return file_open_.load(); }
  // Name of the file being written, or of the last one after it was closed.
  std::optional<std::string> get_current_log_file() const;
  const std::filesystem::path& dir() const { return dir_; }

  // File operations that keep the current file in step: the file being written cannot be
  // deleted, and a rename of it is followed.
  bool rename_log(const std::string& old_name, const std::string& new_name);
  bool delete_log(const std::string& name);
  std::optional<std::string> protect_log(const std::string& name, bool protect);

 private:
  std::string start_locked();
  void close_file();
  // After a line went into pending_, `before` bytes long until then: a full buffer is
  // written at once, and the first line of an empty one starts the flusher's interval.
  void note_pending(std::size_t before);
  // Whole lines or nothing: a write cut short (a full disk) keeps the lines that made it
  // and takes the cut one back, so the file never holds half a line; the lines that did
  // not make it are dropped. The first failure and the recovery are logged once each.
  void flush_locked();
  void flush_loop(std::stop_token stop);
  bool is_open_file(const std::string& name) const;

  DebugLog& log_;
  const std::filesystem::path dir_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  std::atomic<bool> file_open_{false};
  std::optional<std::string> current_name_;
  std::chrono::sys_time<std::chrono::milliseconds> last_start_{};
  int64_t idx_ = 0;
  uint64_t written_ = 0;  // bytes in the open file
  std::string pending_;  // whole lines not yet written
  std::chrono::steady_clock::time_point pending_since_{};
  int64_t unwritten_ = 0;  // lines not recorded since writing began to fail
  uint64_t size_cap_ = DEFAULT_LOG_MAX_BYTES;
  bool manual_stop_ = false;
  bool open_failed_ = false;
  // The flusher waits for lines while idle; woken only then, so a busy phone costs it one
  // wake an interval rather than one a message.
  std::condition_variable_any wake_;
  bool flusher_idle_ = false;
  std::jthread flusher_;
};

}  // namespace ostrelws
