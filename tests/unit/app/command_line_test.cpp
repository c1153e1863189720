/*
 * Checks how an argument list becomes a CommandLine or an exit code, and how that result then
 * drives the log switches, the GUI mode, the browser decision and the backend's own argument list.
 * Parsing goes through parse, which puts a program name in front; parsed is the shortcut for input
 * that must be accepted and records a failure when an exit code comes back. Two tests set
 * process-wide environment variables and unset them again, because a leftover value would change
 * what later parses in the same process return.
 */
#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "device_context/echo_mode.h"
#include "base/debug_log.h"

namespace ostrelws {
namespace {

// Option words start at index 1, behind the program name. The pointers borrow the strings in args,
// which outlive the call, and no null pointer closes the array, so argc alone bounds it.
std::variant<CommandLine, int> parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"ostrel-sim"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// ADD_FAILURE is used because it lets the function go on and return a value; the fatal gtest
// macros need a void function. After a failure the caller gets a default CommandLine and its own
// checks still run.
CommandLine parsed(const std::vector<std::string>& args) {
  auto result = parse(args);
  if (const int* code = std::get_if<int>(&result)) {
    ADD_FAILURE() << "parse failed with exit code " << *code;
    return {};
  }
  return std::get<CommandLine>(result);
}

// A case carries its own check, so it looks at just the fields its arguments touch. Repeating an
// option normally replaces the earlier value, but --allowed-host adds to a list: a.example and
// b.example are both kept, in the order given.
TEST(ParseCommandLine, OptionsTakeTheirLastValue) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const CommandLine&)> check;
  };
  const std::vector<Case> cases = {
      {{},
       [](const CommandLine& c) {
         // With no arguments these are the defaults. An unset open_browser is distinct from false,
         // which lets opens_browser decide by GUI mode.
         EXPECT_EQ(c.host, "0.0.0.0");
         EXPECT_EQ(c.port, 8765);
         EXPECT_EQ(c.gui, std::vector<std::string>{"web"});
         EXPECT_EQ(c.open_browser, std::nullopt);
         EXPECT_EQ(c.playback, std::nullopt);
         EXPECT_EQ(c.speed, 1.0);
         EXPECT_FALSE(c.release);
         EXPECT_FALSE(c.print_json);
         EXPECT_TRUE(c.data_dir.empty());
       }},
      {{"--port", "9000", "--port", "9001", "--host", "a", "--host=b"},
       [](const CommandLine& c) {
         EXPECT_EQ(c.port, 9001);
         // "--host a" and "--host=b" are two spellings of one option, so the later b wins.
         EXPECT_EQ(c.host, "b");
       }},
      {{"--gui", "web", "tk", "--gui", "none", "--port", "1"},
       [](const CommandLine& c) {
         // A second --gui replaces the whole list: web and tk are dropped and none is left alone.
         EXPECT_EQ(c.gui, std::vector<std::string>{"none"});
         // The list of GUI words stops at the next option, so --port still gets its 1.
         EXPECT_EQ(c.port, 1);
       }},
      {{"--gui", "tk", "both"},
       [](const CommandLine& c) {
         EXPECT_EQ(c.gui, (std::vector<std::string>{"tk", "both"}));
       }},
      {{"--open-browser"}, [](const CommandLine& c) { EXPECT_EQ(c.open_browser, true); }},
      {{"--no-open-browser"}, [](const CommandLine& c) { EXPECT_EQ(c.open_browser, false); }},
      {{"--no-open-browser", "--open-browser"}, [](const CommandLine& c) { EXPECT_EQ(c.open_browser, true); }},
      {{"--open-browser", "--no-open-browser"}, [](const CommandLine& c) { EXPECT_EQ(c.open_browser, false); }},
      {{"--playback", "logs/a.txt", "--speed", "2.5", "--playback", "logs/b.txt"},
       [](const CommandLine& c) {
         EXPECT_EQ(c.playback, std::filesystem::path("logs/b.txt"));
         EXPECT_EQ(c.speed, 2.5);
       }},
      {{"--scale", "3", "--release"}, [](const CommandLine& c) { EXPECT_TRUE(c.release); }},
      {{"--port", "0", "--print-json", "--data-dir", "runs/a"},
       [](const CommandLine& c) {
         // Zero is a valid port for the parser and must not be taken for a missing one.
         EXPECT_EQ(c.port, 0);
         EXPECT_TRUE(c.print_json);
         EXPECT_EQ(c.data_dir, std::filesystem::path("runs/a"));
       }},
      {{"--aec", "--half-duplex"},
       [](const CommandLine& c) { EXPECT_EQ(resolve_echo_mode(c.aec, c.half_duplex), EchoMode::aec); }},
      {{"--half-duplex"},
       [](const CommandLine& c) { EXPECT_EQ(resolve_echo_mode(c.aec, c.half_duplex), EchoMode::gate); }},
      {{"--allowed-host", "a.example", "--port", "1", "--allowed-host=b.example"},
       [](const CommandLine& c) { EXPECT_EQ(c.allowed_hosts, (std::vector<std::string>{"a.example", "b.example"})); }},
      {{"--mic-file", "voice.wav", "--speaker-file=out/played.wav"},
       [](const CommandLine& c) {
         EXPECT_EQ(c.mic_file, std::filesystem::path("voice.wav"));
         EXPECT_EQ(c.speaker_file, std::filesystem::path("out/played.wav"));
       }},
  };
  for (const Case& c : cases) {
    // Names the failing argument list, since the checks in the lambdas would otherwise report only
    // their own line.
    SCOPED_TRACE(testing::PrintToString(c.args));
    c.check(parsed(c.args));
  }
}

TEST(ParseCommandLine, AudioFilesFromTheEnvironmentUnlessGivenOnTheCommandLine) {
  // The final 1 makes setenv replace a value that the surrounding environment may already hold.
  setenv("GLASSES_SIM_MIC_FILE", "env_voice.wav", 1);
  setenv("GLASSES_SIM_SPEAKER_FILE", "env_played.wav", 1);
  // Both parses have to run while the variables are set; the results are kept and checked after
  // the variables are gone.
  const CommandLine from_env = parsed({});
  const CommandLine given = parsed({"--mic-file", "cli_voice.wav"});
  unsetenv("GLASSES_SIM_MIC_FILE");
  unsetenv("GLASSES_SIM_SPEAKER_FILE");
  EXPECT_EQ(from_env.mic_file, std::filesystem::path("env_voice.wav"));
  EXPECT_EQ(from_env.speaker_file, std::filesystem::path("env_played.wav"));
  EXPECT_EQ(given.mic_file, std::filesystem::path("cli_voice.wav"));
  // The fallback is decided per option: naming a mic file on the command line leaves the speaker
  // file to its variable.
  EXPECT_EQ(given.speaker_file, std::filesystem::path("env_played.wav"));
  // With the variables unset the path is empty again, so nothing is carried over from the earlier
  // parses.
  EXPECT_TRUE(parsed({}).mic_file.empty());
}

TEST(ParseCommandLine, EachLogOptionSetsItsOneSwitch) {
  // Pairs an option with the member it must set. Aliases such as --log-ticks and --tick-logs point
  // at the same member.
  const std::vector<std::pair<std::string, std::atomic<bool> LogSwitches::*>> cases = {
      {"--log-ticks", &LogSwitches::LOG_TICKS},
      {"--tick-logs", &LogSwitches::LOG_TICKS},
      {"--log-rx", &LogSwitches::LOG_RX},
      {"--log-cmds", &LogSwitches::LOG_CMDS},
      {"--cam-logs", &LogSwitches::LOG_CAM},
      {"--mic-logs", &LogSwitches::LOG_MIC},
      {"--log-animation-issue", &LogSwitches::LOG_ANIMATION_ISSUE},
      {"--log-animation-step", &LogSwitches::LOG_ANIMATION_STEP},
      {"--draw-log", &LogSwitches::LOG_DRAW},
      {"--log-draw", &LogSwitches::LOG_DRAW},
      {"--tx-logs", &LogSwitches::LOG_TX},
  };
  // The switches that have an option. LOG_VID is left out because the environment drives it, as
  // the next test checks. A new switch has to be added here too, or its wrongly being on would go
  // unnoticed.
  const std::vector<std::atomic<bool> LogSwitches::*> all = {
      &LogSwitches::LOG_TICKS,
      &LogSwitches::LOG_RX,
      &LogSwitches::LOG_CMDS,
      &LogSwitches::LOG_CAM,
      &LogSwitches::LOG_MIC,
      &LogSwitches::LOG_ANIMATION_ISSUE,
      &LogSwitches::LOG_ANIMATION_STEP,
      &LogSwitches::LOG_DRAW,
      &LogSwitches::LOG_TX,
  };
  // One object serves the whole loop, so applying a command line must also clear what the previous
  // one turned on.
  LogSwitches switches;
  for (const auto& [option, expected] : cases) {
    SCOPED_TRACE(option);
    apply_log_switches(parsed({option}), switches);
    // Comparing member pointers yields the expected value: for --log-rx it is true at LOG_RX and
    // false at the other eight.
    for (auto field : all) EXPECT_EQ(switches.*field, field == expected);
  }
  // The last option left LOG_TX on, so an empty command line has to turn it off here.
  apply_log_switches(parsed({}), switches);
  for (auto field : all) EXPECT_FALSE(switches.*field);
}

TEST(ParseCommandLine, VideoLinesFromTheEnvironment) {
  LogSwitches switches;
  // The value counts, not just the variable's presence: "1" and "yes" turn the lines on, while "0"
  // turns them off.
  for (const auto& [value, on] : std::vector<std::pair<const char*, bool>>{{"1", true}, {"yes", true}, {"0", false}, {"", false}}) {
    setenv("GLASSES_SIM_VID_LOG", value, 1);
    apply_log_switches(parsed({}), switches);
    EXPECT_EQ(switches.LOG_VID, on) << '"' << value << '"';
  }
  // Clears the variable for later tests, then checks that without it the switch is off.
  unsetenv("GLASSES_SIM_VID_LOG");
  apply_log_switches(parsed({}), switches);
  EXPECT_FALSE(switches.LOG_VID);
}

TEST(ParseCommandLine, BadInputEndsWithCliExitCode) {
  // Covers text where a number belongs, a port above 65535, an option without its value, an
  // unknown option and a stray word. In the last case --allowed-host takes one value per use, so
  // b.example is left over and refused.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--port", "abc"}, {"--port", "70000"}, {"--gui"}, {"--speed", "fast"}, {"--bogus"}, {"extra"},
           {"--allowed-host", "a.example", "b.example"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    testing::internal::CaptureStderr();
    const auto result = parse(args);
    // The capture is ended before the assertions, since a failing ASSERT leaves the test at once
    // and would otherwise leave stderr captured.
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<int>(result));
    // The exact code is left open; a caller may rely on it being nonzero and on some message
    // reaching stderr.
    EXPECT_NE(std::get<int>(result), 0);
    EXPECT_FALSE(printed.empty());
  }
}

// Help also ends the parse with an exit code instead of a CommandLine, but with zero, and its text
// goes to stdout.
TEST(ParseCommandLine, HelpShowsEveryOptionText) {
  testing::internal::CaptureStdout();
  const auto result = parse({"--help"});
  const std::string help = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(std::holds_alternative<int>(result));
  EXPECT_EQ(std::get<int>(result), 0);
  for (const char* text : {
           "Ostrel Glasses Simulator - WebSocket Server with Desktop/Web Viewer",
           "Server bind address",
           "Server port",
           "(deprecated, no-op) desktop window scale factor",
           "UI mode: web or none (default: web). The HUD renders in the browser/Electron.",
           "Auto-open web viewer (default: enabled when web UI is active)",
           "Print every tick sent to the client",
           "Alias for --log-ticks",
           "Print a line for every received binary message",
           "Print Setup/Teardown/Draw commands",
           "Log every camera packet/grab",
           "Log every mic packet/audio stream status",
           "Cancel speaker echo from the host-mic uplink (adaptive AEC using the played audio as reference)",
           "Mute the host-mic uplink while the speaker is playing (reliable echo gate; no barge-in)",
           "Log animation synchronization warnings with object details",
           "Log every single frame step for every active animator (very spammy)",
           "Log detailed DRAW commands (ADD_OBJECT, SET_XY, SET_MATRIX, etc.)",
           "Log TX_BIN success responses",
           "Release UI mode: hide developer panels (asset cache, scene objects, uploads, animators, recording, load)",
           "Path to session log file for immediate playback",
           "Playback speed (default: 1.0)",
           "--no-open-browser",
           "--log-draw",
       }) {
    // Looks for the text as one unbroken run, so help output that wraps a long description over
    // two lines fails here.
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

// The words tk and both still give the web mode, with tk_notice set. A UI word beats none, so
// {none, tk} also ends as web. One unknown word refuses the whole list, and case matters: {web,
// Web} is an error naming 'Web'.
TEST(ResolveGui, WordsDecideTheMode) {
  struct Case {
    std::vector<std::string> words;
    std::variant<GuiMode, std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"web"}, GuiMode{true, "web", false}},
      {{"none"}, GuiMode{false, "none", false}},
      {{"tk"}, GuiMode{true, "web", true}},
      {{"both"}, GuiMode{true, "web", true}},
      {{"none", "web"}, GuiMode{true, "web", false}},
      {{"none", "tk"}, GuiMode{true, "web", true}},
      {{"foo"}, "Error: Invalid GUI mode 'foo'. Valid: web, none"},
      {{"web", "Web"}, "Error: Invalid GUI mode 'Web'. Valid: web, none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const auto got = resolve_gui(c.words);
    // Stops on a mode where an error was expected, or the reverse, so the std::get calls below
    // cannot throw.
    ASSERT_EQ(got.index(), c.expected.index());
    if (const auto* error = std::get_if<std::string>(&got)) {
      EXPECT_EQ(*error, std::get<std::string>(c.expected));
    } else {
      const GuiMode& mode = std::get<GuiMode>(got);
      const GuiMode& want = std::get<GuiMode>(c.expected);
      EXPECT_EQ(mode.web, want.web);
      EXPECT_EQ(mode.mode, want.mode);
      EXPECT_EQ(mode.tk_notice, want.tk_notice);
    }
  }
}

TEST(OpensBrowser, OnlyWithTheWebUiAndNotRefused) {
  const GuiMode web{true, "web", false};
  const GuiMode none{false, "none", false};
  // No option at all counts as consent when the web UI is on.
  EXPECT_TRUE(opens_browser(web, parsed({})));
  EXPECT_TRUE(opens_browser(web, parsed({"--open-browser"})));
  EXPECT_FALSE(opens_browser(web, parsed({"--no-open-browser"})));
  // Asking for the browser does not help without a web UI to show.
  EXPECT_FALSE(opens_browser(none, parsed({"--open-browser"})));
}

TEST(BrowserUrl, AnyAddressBecomesLoopback) {
  EXPECT_EQ(browser_url("0.0.0.0", 8765), "http://127.0.0.1:8765/");
  EXPECT_EQ(browser_url("192.168.1.20", 9000), "http://192.168.1.20:9000/");
  EXPECT_EQ(browser_url("localhost", 80), "http://localhost:80/");
}

TEST(BackendArguments, ForcedWebSetupThatOwnArgumentsOverride) {
  // The forced options come first and the caller's own follow, so the parser's last-value rule
  // lets the caller override them.
  EXPECT_EQ(backend_arguments(nullptr, nullptr, {"--log-rx"}),
            (std::vector<std::string>{"--gui", "web", "--host", "127.0.0.1", "--port", "8765", "--no-open-browser",
                                      "--log-rx"}));
  struct Case {
    // A null pointer stands for a variable that is not set.
    const char* env_host;
    const char* env_port;
    std::vector<std::string> own;
    std::string host;
    int port;
    std::vector<std::string> gui;
    std::optional<bool> open_browser;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, {}, "127.0.0.1", 8765, {"web"}, false},
      {"  ", " \t ", {}, "127.0.0.1", 8765, {"web"}, false},
      {"", "", {}, "127.0.0.1", 8765, {"web"}, false},
      {" 10.1.2.3 ", "9001", {}, "10.1.2.3", 9001, {"web"}, false},
      {nullptr, "   ", {"--port", "9000"}, "127.0.0.1", 9000, {"web"}, false},
      {"10.1.2.3", "9001", {"--host", "0.0.0.0", "--gui", "none", "--open-browser"}, "0.0.0.0", 9001, {"none"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.own));
    // Parsing the built list again checks the settings the backend ends up with, not merely the
    // word order.
    const CommandLine got = parsed(backend_arguments(c.env_host, c.env_port, c.own));
    EXPECT_EQ(got.host, c.host);
    EXPECT_EQ(got.port, c.port);
    EXPECT_EQ(got.gui, c.gui);
    EXPECT_EQ(got.open_browser, c.open_browser);
  }
}

}  // namespace
}  // namespace ostrelws
