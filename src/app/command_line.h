#pragma once
// The main entry's command line, and the pure decisions the process start takes from it
// and from the embedded entry's environment.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrelws {

struct LogSwitches;

struct CommandLine {
  std::string host = "0.0.0.0";
  int port = 8765;  // 0: a free port, which the start says
  // The first line of output is {"port", "token"}, for scripts that start the simulator.
  bool print_json = false;
  // Where cache/ and logs/ go; empty: the working folder.
  std::filesystem::path data_dir;
  int scale = 2;  // accepted for old launch scripts, otherwise ignored
  std::vector<std::string> gui{"web"};
  std::optional<bool> open_browser;  // unset: open when the web UI is on
  bool log_ticks = false;
  bool log_rx = false;
  bool log_cmds = false;
  bool cam_logs = false;
  bool mic_logs = false;
  bool log_animation_issue = false;
  bool log_animation_step = false;
  bool log_draw = false;
  bool tx_logs = false;
  // GLASSES_SIM_VID_LOG set to anything but empty or "0": the video slots' "vid_h264_strm" lines.
  bool vid_logs = false;
  bool aec = false;
  bool half_duplex = false;
  bool release = false;
  std::optional<std::filesystem::path> playback;
  double speed = 1.0;
  // Audio files in place of the host's microphone and speaker; empty: the host devices.
  std::filesystem::path mic_file;
  std::filesystem::path speaker_file;
  // The Bluetooth LE link the phone sees; drills drop it at random, this far apart on
  // average (0: never); the seed makes the link's losses and the drills repeatable.
  std::string link_profile = "default";
  double link_drops_mean_s = 0.0;
  std::uint64_t link_seed = 1;
  // Further names this computer answers to (a reverse proxy's, a name in /etc/hosts);
  // --allowed-host may be given many times.
  std::vector<std::string> allowed_hosts;
};

// argv[0] is the program name. An option given twice takes its last value (for --gui, the
// words of its last occurrence). On --help or a parse error the text is printed and the
// exit code to end the process with is returned instead.
std::variant<CommandLine, int> parse_command_line(int argc, const char* const* argv);

struct GuiMode {
  bool web;
  std::string mode;  // "web" or "none"
  bool tk_notice;    // the removed desktop renderer was asked for
};

// Every word must be web, none, tk or both; otherwise the error line to print before
// exiting with status 1.
std::variant<GuiMode, std::string> resolve_gui(const std::vector<std::string>& words);

// Neither option, or --open-browser, opens the page when the web UI is on.
bool opens_browser(const GuiMode& gui, const CommandLine& command_line);

// The nine per-topic debug switches.
void apply_log_switches(const CommandLine& command_line, LogSwitches& switches);

// "http://{host}:{port}/", with 127.0.0.1 standing in for the any-address.
std::string browser_url(std::string_view host, int port);

// Arguments (without the program name) the embedded entry hands to the main entry:
// the forced web setup first, so that its own arguments, given after them, win.
// A null or blank variable counts as unset.
std::vector<std::string> backend_arguments(const char* env_host, const char* env_port,
                                           const std::vector<std::string>& own_args);

}  // namespace ostrelws
