/*
 * Reads the main entry's arguments and environment into a CommandLine, then derives the start
 * decisions from it: whether the web UI runs, whether a browser opens, which log switches are on
 * and which URL to show. The embedded entry goes the other way and builds an argument list meant
 * for the same parser. That list relies on the parser letting later options win, so the two have
 * to change together. Nothing here starts a server or exits the process; errors come back as an
 * exit code or a message.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "base/text.h"
#include "link_model/link_profile.h"
#include "base/debug_log.h"

namespace ostrelws {

namespace {

constexpr const char* PROGRAM_DESCRIPTION = "Ostrel Glasses Simulator - WebSocket Server with Desktop/Web Viewer";

// tk and both are still accepted, though resolve_gui maps them to the web UI.
constexpr std::string_view GUI_WORDS[] = {"web", "none", "tk", "both"};

struct Flag {
  const char* names;
  bool CommandLine::*field;
  const char* help;
};

// Each row binds option names to a CommandLine member, and a comma separates names of one flag.
// Two rows may share a member, as the log_ticks rows do: CLI11 writes it only for a flag that was
// given, so the absent alias does not reset it.
constexpr Flag FLAGS[] = {
    {"--log-ticks", &CommandLine::log_ticks, "Print every tick sent to the client"},
    {"--tick-logs", &CommandLine::log_ticks, "Alias for --log-ticks"},
    {"--log-rx", &CommandLine::log_rx, "Print a line for every received binary message"},
    {"--log-cmds", &CommandLine::log_cmds, "Print Setup/Teardown/Draw commands"},
    {"--cam-logs", &CommandLine::cam_logs, "Log every camera packet/grab"},
    {"--mic-logs", &CommandLine::mic_logs, "Log every mic packet/audio stream status"},
    {"--aec", &CommandLine::aec,
     "Cancel speaker echo from the host-mic uplink (adaptive AEC using the played audio as reference)"},
    {"--half-duplex", &CommandLine::half_duplex,
     "Mute the host-mic uplink while the speaker is playing (reliable echo gate; no barge-in)"},
    {"--log-animation-issue", &CommandLine::log_animation_issue,
     "Log animation synchronization warnings with object details"},
    {"--log-animation-step", &CommandLine::log_animation_step,
     "Log every single frame step for every active animator (very spammy)"},
    {"--draw-log,--log-draw", &CommandLine::log_draw,
     "Log detailed DRAW commands (ADD_OBJECT, SET_XY, SET_MATRIX, etc.)"},
    {"--tx-logs", &CommandLine::tx_logs, "Log TX_BIN success responses"},
    {"--release", &CommandLine::release,
     "Release UI mode: hide developer panels (asset cache, scene objects, uploads, animators, recording, load)"},
};

// The result is a view into value or fallback, so both must outlive its use; backend_arguments
// copies it into a string at once. Blanks around a value are dropped: " 9000 " gives "9000".
std::string_view or_default(const char* value, std::string_view fallback) {
  const std::string_view trimmed = value ? trim_blanks(value) : std::string_view{};
  return trimmed.empty() ? fallback : trimmed;
}

}  // namespace

std::variant<CommandLine, int> parse_command_line(int argc, const char* const* argv) {
  CommandLine out;
  CLI::App app{PROGRAM_DESCRIPTION};
  // Has to come before the options are added, because CLI11 copies these defaults into each option
  // as it is created. Without it, a repeated single-value option would be a parse error, and
  // backend_arguments depends on repeating them.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.footer("ostrel-sim render --help: pictures and videos of a session log, made without a server");

  app.add_option("--host", out.host, "Server bind address");
  app.add_option("--port", out.port, "Server port (0: a free one)")->check(CLI::Range(0, 65535));
  app.add_flag("--print-json", out.print_json,
               "Print {\"port\": ..., \"token\": ...} as the first line of output (the token is null when "
               "GLASSES_SIM_AUTH_TOKEN set it)");
  app.add_option("--data-dir", out.data_dir, "Folder for cache/ and logs/ (default: the working folder)");
  app.add_option("--scale", out.scale, "(deprecated, no-op) desktop window scale factor");
  // Each occurrence replaces the words of the previous one.
  app.add_option("--gui", out.gui, "UI mode: web or none (default: web). The HUD renders in the browser/Electron.")
      ->trigger_on_parse();
  // The flag writes to a local, and its count is checked after parsing; that keeps "not given"
  // apart from an explicit true or false. The "!" makes --no-open-browser store false.
  bool open_browser = true;
  CLI::Option* open_browser_option = app.add_flag("--open-browser,!--no-open-browser", open_browser,
                                                  "Auto-open web viewer (default: enabled when web UI is active)");
  for (const Flag& flag : FLAGS) app.add_flag(flag.names, out.*flag.field, flag.help);
  std::string playback;
  CLI::Option* playback_option =
      app.add_option("--playback", playback, "Path to session log file for immediate playback");
  app.add_option("--speed", out.speed, "Playback speed (default: 1.0)");
  // With envname, CLI11 takes the value from the variable when the option is missing from the
  // command line, so the command line wins.
  app.add_option("--mic-file", out.mic_file,
                 "WAV file the microphone plays in a loop instead of the host input (any rate, any channels)")
      ->envname("GLASSES_SIM_MIC_FILE");
  app.add_option("--speaker-file", out.speaker_file,
                 "WAV file (16 kHz mono) the speaker writes what it plays to, instead of the host output")
      ->envname("GLASSES_SIM_SPEAKER_FILE");
  app.add_option("--link-profile", out.link_profile, "Bluetooth LE link toward the phone: " + link_profile_names())
      ->envname("GLASSES_SIM_LINK_PROFILE");
  app.add_option("--link-drops", out.link_drops_mean_s,
                 "Drop the phone's link at random, this many seconds apart on average (0: never)")
      ->envname("GLASSES_SIM_LINK_DROPS")
      ->check(CLI::NonNegativeNumber);
  // Overrides the TakeLast default so that every name is kept. Without extra arguments each
  // occurrence takes one value: two names need --allowed-host twice.
  app.add_option("--allowed-host", out.allowed_hosts,
                 "A further name this computer answers to in the Host header (repeatable; "
                 "also GLASSES_SIM_ALLOWED_HOSTS, separated by commas)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_option("--link-seed", out.link_seed, "Seed of the link's losses and of the random drops")
      ->envname("GLASSES_SIM_LINK_SEED");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help arrives here as well as real errors; exit prints the text and picks the code.
    return app.exit(e);
  }
  if (open_browser_option->count() > 0) out.open_browser = open_browser;
  const char* vid_log = std::getenv("GLASSES_SIM_VID_LOG");
  // Any other text turns the lines on, even "false".
  out.vid_logs = vid_log != nullptr && std::string_view(vid_log) != "" && std::string_view(vid_log) != "0";
  if (playback_option->count() > 0) out.playback = playback;
  return out;
}

// All words are checked before any is used, so one bad word fails the whole list. Otherwise web
// outranks none: {"none", "web"} gives web, {"tk"} gives web with the notice set, and an empty
// list gives none.
std::variant<GuiMode, std::string> resolve_gui(const std::vector<std::string>& words) {
  const auto has = [&](std::string_view word) { return std::ranges::find(words, word) != words.end(); };
  for (const std::string& word : words) {
    if (std::ranges::find(GUI_WORDS, word) == std::end(GUI_WORDS)) {
      return fmt::format("Error: Invalid GUI mode '{}'. Valid: web, none", word);
    }
  }
  const bool tk = has("tk") || has("both");
  const bool web = tk || has("web");
  return GuiMode{.web = web, .mode = web ? "web" : "none", .tk_notice = tk};
}

// An explicit --open-browser cannot open a page while the web UI is off.
bool opens_browser(const GuiMode& gui, const CommandLine& command_line) {
  return gui.web && command_line.open_browser.value_or(true);
}

// Copies the off values too, so switches set earlier are overwritten.
void apply_log_switches(const CommandLine& command_line, LogSwitches& switches) {
  switches.LOG_TICKS = command_line.log_ticks;
  switches.LOG_RX = command_line.log_rx;
  switches.LOG_CMDS = command_line.log_cmds;
  switches.LOG_CAM = command_line.cam_logs;
  switches.LOG_MIC = command_line.mic_logs;
  switches.LOG_ANIMATION_ISSUE = command_line.log_animation_issue;
  switches.LOG_ANIMATION_STEP = command_line.log_animation_step;
  switches.LOG_DRAW = command_line.log_draw;
  switches.LOG_TX = command_line.tx_logs;
  switches.LOG_VID = command_line.vid_logs;
}

std::string browser_url(std::string_view host, int port) {
  return fmt::format("http://{}:{}/", host == "0.0.0.0" ? "127.0.0.1" : host, port);
}

// Without a host variable this binds to loopback, unlike CommandLine's own default of 0.0.0.0.
std::vector<std::string> backend_arguments(const char* env_host, const char* env_port,
                                           const std::vector<std::string>& own_args) {
  std::vector<std::string> out{
      "--gui",
      "web",
      "--host",
      std::string(or_default(env_host, "127.0.0.1")),
      "--port",
      std::string(or_default(env_port, "8765")),
      "--no-open-browser",
  };
  // Must stay last, since the parser keeps the last value: with own_args {"--port", "9000"} the
  // list holds both 8765 and 9000, and 9000 is used. A --gui given here likewise replaces the
  // forced "web". The caller still has to put a program name in front, as parse_command_line
  // expects one in argv[0].
  out.insert(out.end(), own_args.begin(), own_args.end());
  return out;
}

}  // namespace ostrelws
