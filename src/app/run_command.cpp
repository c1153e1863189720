/*
 * Starts a program with fork and exec, reads its output through a pipe and waits for its exit, all
 * against one deadline. The path and the argument array are prepared in the parent, so the child
 * has nothing to allocate before exec. Output is returned only for a child that ended by itself
 * with status 0.
 */
#include "app/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace ostrelws {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t MAX_OUTPUT_BYTES = 1 << 20;

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // The file type is checked as well because a folder can pass the X_OK test.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Resolved before fork: the child may only make async-signal-safe calls, and a PATH
// search allocates.
std::optional<std::string> find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? std::optional(name) : std::nullopt;
  const char* path_env = std::getenv("PATH");
  std::string_view dirs = path_env ? path_env : "/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty PATH entry means the current folder: "/usr/bin::/bin" tries "./name" between the
    // two.
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

namespace {

int remaining_ms(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  // Never negative, since poll takes a negative timeout as no limit. The cap of one second keeps
  // the cast in range; the caller's loop goes on until the deadline.
  return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

// Reads until end of output or the deadline; false on timeout.
bool read_output(int fd, SteadyClock::time_point deadline, std::string& out) {
  char chunk[4096];
  while (true) {
    // Checked on every round, so a child that keeps writing cannot outlast the limit.
    if (SteadyClock::now() >= deadline) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, remaining_ms(deadline));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // End of output comes when the last write end is closed, including copies held by processes
    // the child started.
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // Once the buffer is full the count is 0, but reading goes on: a child blocked on a full pipe
    // would never exit.
    out.append(chunk, std::min(static_cast<size_t>(n), MAX_OUTPUT_BYTES - out.size()));
  }
}

void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  // A signal can interrupt the wait; without the retry the killed child would stay behind as a
  // zombie.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The child may close its output before it exits; the deadline still holds. nullopt on
// timeout (the child is killed) or when the child can no longer be waited for (never
// signalled then: its id may already belong to another process).
std::optional<int> wait_exit(pid_t pid, SteadyClock::time_point deadline) {
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (SteadyClock::now() >= deadline) {
      kill_and_reap(pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::optional<std::string> run_command(const std::vector<std::string>& argv, std::chrono::milliseconds time_limit) {
  if (argv.empty()) return std::nullopt;
  const auto program = find_program(argv[0]);
  if (!program) return std::nullopt;

  std::vector<char*> child_argv;
  for (const std::string& arg : argv) child_argv.push_back(const_cast<char*>(arg.c_str()));
  child_argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps programs started by other threads from inheriting the write end, which
  // would hold off the end of output. The copy dup2 makes on standard output lacks the flag and
  // survives exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const auto deadline = SteadyClock::now() + time_limit;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  // When exec fails, _exit leaves without running the parent's exit handlers or flushing its
  // buffered output a second time; 127 reaches the parent as a failure status.
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::execv(program->c_str(), child_argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent's own write end had to be closed first, or the read below would never see the end
  // of output.
  std::string output;
  const bool finished = read_output(fds[0], deadline, output);
  ::close(fds[0]);
  if (!finished) {
    // Reached after a read error as well as a timeout.
    kill_and_reap(pid);
    return std::nullopt;
  }
  const auto status = wait_exit(pid, deadline);
  // A child ended by a signal has no exit status and counts as failed, whatever it printed.
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return output;
}

}  // namespace ostrelws
