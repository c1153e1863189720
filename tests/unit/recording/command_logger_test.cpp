/*
 * Drives the command recorder and reads back the JSON lines it writes. In most tests a Recorder
 * feeds bytes to a StreamParser, which hands commands to the CommandLogger, and the file under
 * LOG_DIR is then parsed again. Other tests call log_command directly, which may leave lines
 * gathered in memory until a flush, the timer or the end of the file writes them. The cases cover
 * line contents, numbering across files, starting and stopping, clean-up, the size cap, renames,
 * failed writes and concurrent writers.
 */
#include "recording/command_logger.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "recording/mark_line.h"
#include "recording/replay_log.h"
#include "log_capture.h"
#include "scene/scene.h"
#include "temp_cwd.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;
using namespace phone;
using Line = nlohmann::ordered_json;

// A phone connection's parser with the recorder attached, in a fresh working directory.
struct Recorder {
  // Member order matters: the working directory is set up before the logger is built and, since
  // members are destroyed in reverse, outlives both parser and logger.
  test::TempCwd cwd;
  test::TestScene scene;
  CommandLogger logger{scene.log, LOG_DIR};
  StreamParser parser{scene, &logger};

  void feed(const Bytes& chunk) { parser.feed(chunk); }
  fs::path path(const std::string& name) const { return fs::path(LOG_DIR) / name; }
  // Empty text stands for no open file, so a comparison with a real name fails instead of
  // throwing.
  std::string current() const { return logger.get_current_log_file().value_or(""); }

  // Line::parse throws on bad JSON, so reading a file back also checks that each line is complete
  // on its own.
  std::vector<Line> lines(const std::string& name) const {
    std::vector<Line> out;
    std::ifstream in(path(name));
    for (std::string text; std::getline(in, text);) out.push_back(Line::parse(text));
    return out;
  }
  size_t file_count() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(LOG_DIR), fs::directory_iterator()));
  }
};

// Waits for the condition up to a generous second, for lines the timer writes.
template <typename Condition>
bool eventually(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ordered_json keeps the keys as they stand in the file, so the result can be compared with a
// fixed order.
std::vector<std::string> keys(const Line& line) {
  std::vector<std::string> k;
  for (const auto& item : line.items()) k.push_back(item.key());
  return k;
}

TEST(CommandLogger, WritesOneLinePerCommandWithZlibContentsAndNoSystemInfo) {
  Recorder rec;
  rec.logger.start_session();
  Deflater deflater;
  const Bytes inner[] = {set_xy(5, 1, 2), set_color(5, 0xFF112233u), set_rect(5, 10, 20, 2, 0)};
  // This command gets no line and no index, yet its chunk is counted: the command after it has idx
  // 0 but pkt_id 2.
  rec.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_SYS, 0});
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));
  // Three commands packed into one block share its chunk number, 3, but take separate indexes, 1
  // to 3.
  rec.feed(zlib_block(0, true, deflater.compress(concat({inner[0], inner[1], inner[2]}))));

  const auto lines = rec.lines(rec.current());
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> order{"idx", "ts",   "decode_ts", "render_ts", "op",
                                       "op_name", "desc", "data",      "zlib",      "pkt_id"};
  EXPECT_EQ(keys(lines[0]), order);
  EXPECT_EQ(lines[0]["idx"], 0);
  EXPECT_EQ(lines[0]["op"], OUT_OPCODE_ADD_OBJECT);
  EXPECT_EQ(lines[0]["op_name"], "ADD_OBJECT");
  EXPECT_EQ(lines[0]["desc"], "Add object id=5 type=RECT after=0");
  EXPECT_EQ(lines[0]["data"], "100505000000");
  EXPECT_EQ(lines[0]["zlib"], false);
  EXPECT_EQ(lines[0]["pkt_id"], 2);
  EXPECT_EQ(lines[0]["ts"], lines[0]["render_ts"]);
  EXPECT_LE(lines[0]["decode_ts"].get<double>(), lines[0]["ts"].get<double>());
  for (int i = 0; i < 3; ++i) {
    const Line& line = lines[i + 1];
    EXPECT_EQ(line["idx"], i + 1);
    EXPECT_EQ(line["data"], to_hex(inner[i]));
    EXPECT_EQ(line["zlib"], true);
    EXPECT_EQ(line["pkt_id"], 3);
  }
  EXPECT_EQ(lines[1]["desc"], "Set XY id=5 x=1.0 y=2.0");
  EXPECT_EQ(lines[2]["op_name"], "SET_COLOR");
}

TEST(CommandLogger, AnEventLineSitsBetweenCommandsAndTheReplayPassesOverIt) {
  Recorder rec;
  rec.logger.start_session();
  rec.feed(set_xy(5, 1, 2));
  // The second argument is the inside of a JSON object without its braces; its members follow ts
  // and event in the line.
  rec.logger.log_event("link_drop", R"("reconnect_delay_s": 1.5, "messages_lost": 2)");
  rec.feed(set_xy(5, 3, 4));

  const auto lines = rec.lines(rec.current());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(keys(lines[1]), (std::vector<std::string>{"ts", "event", "reconnect_delay_s", "messages_lost"}));
  EXPECT_EQ(lines[1]["event"], "link_drop");
  EXPECT_EQ(lines[1]["reconnect_delay_s"], 1.5);
  EXPECT_EQ(lines[2]["idx"], 1) << "the event takes no command index";

  const ReplayLog replay = read_replay_log(rec.path(rec.current()));
  ASSERT_EQ(replay.steps.size(), 2u);
  EXPECT_EQ(replay.steps[1].data, set_xy(5, 3, 4));
}

TEST(CommandLogger, AMarkIsAnEventLineOnlyWhileAFileIsOpen) {
  Recorder rec;
  const std::string name = rec.logger.start_session();
  rec.feed(set_xy(5, 1, 2));
  EXPECT_TRUE(rec.logger.log_event(MARK_EVENT, mark_members("after-first")));
  rec.logger.stop_session();
  // While stopped, the mark is refused, and the false result is how the caller learns of it.
  EXPECT_FALSE(rec.logger.log_event(MARK_EVENT, mark_members("while-stopped")));

  const auto lines = rec.lines(name);
  ASSERT_EQ(lines.size(), 2u) << "the refused mark wrote nothing";
  EXPECT_EQ(keys(lines[1]), (std::vector<std::string>{"ts", "event", "name"}));
  EXPECT_EQ(lines[1]["event"], "mark");
  EXPECT_EQ(lines[1]["name"], "after-first");
}

TEST(CommandLogger, SplitCommandIsLoggedOnceWithTheFirstChunksTime) {
  Recorder rec;
  rec.logger.start_session();
  const Bytes xy = set_xy(5, 3, 4);
  // The command arrives in three pieces, cut after 2 and after 5 bytes. Its line takes the arrival
  // time of the first piece but the number of the third, the one that completes it.
  rec.feed(Bytes(xy.begin(), xy.begin() + 2));
  const double first_arrival = rec.parser._current_decode_ts;
  rec.feed(Bytes(xy.begin() + 2, xy.begin() + 5));
  rec.feed(Bytes(xy.begin() + 5, xy.end()));

  const auto lines = rec.lines(rec.current());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["data"], to_hex(xy));
  EXPECT_EQ(lines[0]["decode_ts"].get<double>(), first_arrival);
  EXPECT_EQ(lines[0]["pkt_id"], 3);
}

TEST(CommandLogger, NamesOpcodesFromItsOwnTable) {
  Recorder rec;
  rec.logger.start_session();
  struct Case {
    Bytes command;
    const char* op_name;
    const char* desc;
  };
  // op_name and desc need not agree: opcode 36 is UPLOAD_VIDEO in one and UPLOAD_AUDIO in the
  // other. An opcode without a name, 0x50, shows its hex value in both.
  const Case cases[] = {
      {Bytes{0x03, 0x0B, 0x01, 0x84}, "ENABLE_DEVICE", "Enable CAMERA (val=0x84)"},
      {Bytes{36, 2, 0xAA, 0xBB}, "UPLOAD_VIDEO", "UPLOAD_AUDIO"},
      {Bytes{35, 1, 2, 3}, "USER_TEXTURE", "UPLOAD_VIDEO"},
      {Bytes{0x50}, "UNKNOWN_0x50", "UNKNOWN_0x50"},
  };
  for (const Case& c : cases) rec.logger.log_command(c.command[0], c.command, 0.0, false, 9);
  // Direct calls may only gather their lines, so they must be flushed before the file is read.
  rec.logger.flush();

  const auto lines = rec.lines(rec.current());
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["op_name"], cases[i].op_name);
    EXPECT_EQ(lines[i]["desc"], cases[i].desc);
    EXPECT_EQ(lines[i]["data"], to_hex(cases[i].command));
    EXPECT_EQ(lines[i]["pkt_id"], 9);
    // No arrival time given: the logging time stands in.
    EXPECT_EQ(lines[i]["decode_ts"], lines[i]["render_ts"]);
  }
}

// Text from the phone is arbitrary: every line must stay one JSON object on one line.
TEST(CommandLogger, PhoneTextIsEscapedIntoItsLine) {
  Recorder rec;
  rec.logger.start_session();
  // The newline matters most: written raw it would split the line in two, and neither half would
  // parse.
  const std::string text = "say \"hi\"\\\n\t\x01\xC3\xA9";
  rec.feed(concat({add_object(OBJ_TYPE_TEXT, 5, 0), set_text(5, 0, 1.0, 0, text), set_text(5, 0, 1.0, 0, "\xFF")}));

  const auto lines = rec.lines(rec.current());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["desc"], "Set text id=5 text='" + text + "'");
  EXPECT_EQ(lines[2]["desc"], "Set text id=5 text='\xEF\xBF\xBD'");
}

TEST(CommandLogger, NumberingContinuesIntoANewSession) {
  Recorder rec;
  const std::string first = rec.logger.start_session();
  // One chunk with two commands uses indexes 0 and 1 and packet number 1, so the second file must
  // open with idx 2 and pkt_id 2.
  rec.feed(concat({add_object(OBJ_TYPE_RECT, 5, 0), set_xy(5, 1, 1)}));
  const std::string second = rec.logger.start_session();
  EXPECT_NE(first, second);
  rec.feed(remove_object(5));

  EXPECT_EQ(rec.lines(first).size(), 2u);
  const auto lines = rec.lines(second);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["idx"], 2);
  EXPECT_EQ(lines[0]["pkt_id"], 2);
}

TEST(CommandLogger, StopKeepsTheFileAndStartOpensANewOne) {
  Recorder rec;
  const std::string first = rec.logger.start_session();
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));
  rec.logger.stop_session();
  EXPECT_FALSE(rec.logger.is_recording());
  // After an explicit stop, commands are dropped and do not open a file, unlike after close;
  // recording goes on with the next start_session.
  rec.feed(concat({set_xy(5, 1, 1), set_xy(5, 2, 2)}));
  EXPECT_EQ(rec.lines(first).size(), 1u);
  EXPECT_EQ(rec.file_count(), 1u);
  EXPECT_EQ(rec.logger.get_current_log_file(), std::nullopt) << "no active log while stopped";

  const std::string second = rec.logger.start_session();
  EXPECT_NE(second, first);
  EXPECT_TRUE(rec.logger.is_recording());
  rec.feed(set_xy(5, 3, 3));
  EXPECT_EQ(rec.lines(second).size(), 1u);
  EXPECT_EQ(rec.lines(first).size(), 1u);
}

TEST(CommandLogger, FirstCommandAfterACloseStartsAFile) {
  Recorder rec;
  EXPECT_FALSE(rec.logger.is_recording());
  EXPECT_EQ(rec.logger.get_current_log_file(), std::nullopt);
  // With no session started and none stopped, the first command opens a file by itself. The same
  // happens after close, under a new name.
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));
  EXPECT_TRUE(rec.logger.is_recording());
  const std::string first = rec.current();
  EXPECT_EQ(rec.lines(first).size(), 1u);

  rec.logger.close();
  EXPECT_FALSE(rec.logger.is_recording());
  EXPECT_EQ(rec.logger.get_current_log_file(), std::nullopt);
  rec.feed(set_xy(5, 1, 1));
  EXPECT_NE(rec.current(), first);
  EXPECT_EQ(rec.lines(rec.current()).size(), 1u);
  EXPECT_EQ(rec.file_count(), 2u);
}

TEST(CommandLogger, SessionsStartedInOneMillisecondDoNotShareAFile) {
  Recorder rec;
  const std::string first = rec.logger.start_session();
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));
  const std::string second = rec.logger.start_session();
  const std::string third = rec.logger.start_session();
  // A set drops equal names, so three entries mean three different files even if the clock did not
  // move between the calls.
  EXPECT_EQ(std::set<std::string>({first, second, third}).size(), 3u);
  EXPECT_EQ(rec.lines(first).size(), 1u);
}

TEST(CommandLogger, NewSessionCleansUpOldUnprotectedFiles) {
  Recorder rec;
  fs::create_directories(LOG_DIR);  // the logs of earlier runs
  auto make = [&rec](const std::string& name, int age_s) {
    std::ofstream(rec.path(name)) << "{}\n";
    // Ages run from 100 down to 76 seconds in step with the names, so the lowest numbers are also
    // the oldest files.
    fs::last_write_time(rec.path(name), fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  };
  auto old_name = [](int i) { return "session_commands_20240101_0000" + std::to_string(10 + i) + "000.txt"; };
  for (int i = 0; i < 25; ++i) make(old_name(i), 100 - i);
  make("session_commands_a_protected.txt", 1000);
  make("session_commands_b_protected.txt", 1000);

  const std::string name = rec.logger.start_session();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(fs::exists(rec.path(old_name(i)))) << i;
  for (int i = 5; i < 25; ++i) EXPECT_TRUE(fs::exists(rec.path(old_name(i)))) << i;
  EXPECT_TRUE(fs::exists(rec.path("session_commands_a_protected.txt")));
  EXPECT_TRUE(fs::exists(rec.path("session_commands_b_protected.txt")));
  EXPECT_TRUE(fs::exists(rec.path(name)));
  // 25 old files less the 5 oldest leave 20; with 2 protected ones and the new one that makes 23.
  EXPECT_EQ(rec.file_count(), 23u);
}

// A process that records nothing (an offline render) leaves no folder behind.
TEST(CommandLogger, TheFolderComesWithTheFirstSession) {
  Recorder rec;
  EXPECT_FALSE(fs::exists(LOG_DIR));
  rec.logger.start_session();
  EXPECT_TRUE(fs::is_directory(LOG_DIR));
}

// An all-day session: each file stops near the cap and the next one goes on with the next
// index, so the kept files read in name order hold the newest commands without a gap.
TEST(CommandLogger, AFileAtItsSizeCapRollsOverWithoutLosingACommand) {
  Recorder rec;
  constexpr uint64_t CAP = 2048;
  // A cap this small makes the 401 commands fill more than 21 files, so clean-up also happens in
  // the middle of recording.
  rec.logger.set_size_cap(CAP);
  const std::string first = rec.logger.start_session();
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));
  constexpr int MOVES = 400;
  for (int i = 0; i < MOVES; ++i) rec.feed(set_xy(5, i, i));

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(LOG_DIR)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), 21u) << "the 20 newest finished files and the one being written";
  EXPECT_FALSE(fs::exists(rec.path(first))) << "the oldest rolled files are cleaned up";
  EXPECT_EQ(names.back(), rec.current());
  // -1 means that no line has been read yet. The earliest files are gone, so the first index found
  // is taken as it is, and from there each must be one higher, across file borders too.
  int64_t expected = -1;
  for (const std::string& name : names) {
    // A file may pass the cap by the last line written to it, and 400 bytes leave room for that
    // line.
    EXPECT_LT(fs::file_size(rec.path(name)), CAP + 400) << name;
    for (const Line& line : rec.lines(name)) {
      if (expected >= 0) {
        EXPECT_EQ(line["idx"], expected) << name;
      }
      expected = line["idx"].get<int64_t>() + 1;
    }
  }
  // One add and 400 moves have indexes 0 to 400, so the index after the last one is 401.
  EXPECT_EQ(expected, MOVES + 1) << "the newest command is the last line";
}

TEST(CommandLogger, AFolderThatCannotBeWrittenIsReportedOnce) {
  test::TempCwd cwd;
  // A plain file stands where a parent folder is needed, which makes creating the log folder fail.
  std::ofstream("not_a_folder") << "x";
  DebugLog quiet(nullptr);
  test::LogCapture log(quiet);
  CommandLogger logger(quiet, fs::path("not_a_folder") / "logs");
  const Bytes cmd = set_xy(5, 1, 1);
  for (int i = 0; i < 3; ++i) logger.log_command(cmd[0], cmd, 1.0, false, i + 1);
  EXPECT_FALSE(logger.is_recording());
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("could not be created") != std::string::npos; }),
            1);

  logger.start_session();
  // The three commands left one message between them; an explicit start tries again and reports
  // again.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(CommandLogger, FollowsTheFileItWritesThroughRenames) {
  Recorder rec;
  const std::string name = rec.logger.start_session();
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));

  // The file being written cannot be deleted. At the end of the test the same call succeeds
  // because the session was stopped first.
  EXPECT_FALSE(rec.logger.delete_log(name));
  EXPECT_TRUE(fs::exists(rec.path(name)));

  const auto protected_name = rec.logger.protect_log(name, true);
  ASSERT_TRUE(protected_name);
  EXPECT_EQ(rec.current(), *protected_name);
  rec.feed(set_xy(5, 1, 1));
  EXPECT_EQ(rec.lines(*protected_name).size(), 2u);

  // Taking the protection off gives the file its first name back, which is why the rename below
  // can use name again.
  EXPECT_TRUE(rec.logger.protect_log(*protected_name, false));
  EXPECT_TRUE(rec.logger.rename_log(name, "kept"));
  EXPECT_EQ(rec.current(), "kept.txt");
  rec.feed(set_xy(5, 2, 2));
  EXPECT_EQ(rec.lines("kept.txt").size(), 3u);

  rec.logger.stop_session();
  EXPECT_TRUE(rec.logger.delete_log("kept.txt"));
}

// Lines from a caller that never flushes reach the file by the timer, and every way of
// ending a file writes what is still gathered.
TEST(CommandLogger, GatheredLinesReachTheFile) {
  const Bytes cmd = set_xy(5, 1, 1);
  struct Case {
    const char* how;
    std::function<void(CommandLogger&)> end;
  };
  const Case cases[] = {
      {"timer", [](CommandLogger&) {}},
      {"close", [](CommandLogger& logger) { logger.close(); }},
      {"stop", [](CommandLogger& logger) { logger.stop_session(); }},
      {"new session", [](CommandLogger& logger) { logger.start_session(); }},
  };
  for (const Case& c : cases) {
    Recorder rec;
    const std::string name = rec.logger.start_session();
    // Nothing here calls flush, so writing the lines is left to the timer or to the way the case
    // ends the file.
    for (int i = 0; i < 3; ++i) rec.logger.log_command(cmd[0], cmd, 1.0, false, i + 1);
    c.end(rec.logger);
    EXPECT_TRUE(eventually([&] { return rec.lines(name).size() == 3u; })) << c.how;
  }
  test::TempCwd cwd;
  DebugLog quiet(nullptr);
  std::string name;
  {
    // The inner block destroys the logger before the file is opened for reading, so its destructor
    // has to have written the three lines.
    CommandLogger logger(quiet, LOG_DIR);
    name = logger.start_session();
    for (int i = 0; i < 3; ++i) logger.log_command(cmd[0], cmd, 1.0, false, i + 1);
  }
  std::ifstream in(fs::path(LOG_DIR) / name);
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(in), {}, '\n'), 3) << "destruction";
}

// What a crash may lose is bounded: after every command the file lags what was logged by
// less than FLUSH_BYTES, though nobody flushes.
TEST(CommandLogger, TheFileNeverLagsByMoreThanTheFlushSize) {
  Recorder rec;
  const std::string name = rec.logger.start_session();
  constexpr int COMMANDS = 1500;  // some 300 kB of lines
  std::vector<uintmax_t> sizes;
  for (int i = 0; i < COMMANDS; ++i) {
    const Bytes cmd = set_text(5, 0, 1.0, 0, "a clock text " + std::to_string(i));
    rec.logger.log_command(cmd[0], cmd, 1.0, false, i + 1);
    // The size is taken right after each command, before the final flush, and compared later with
    // where that command's line ends.
    sizes.push_back(fs::file_size(rec.path(name)));
  }
  rec.logger.flush();

  std::ifstream in(rec.path(name));
  std::vector<uintmax_t> line_ends;
  uintmax_t at = 0;
  // Adds 1 for the newline that getline removes, so each entry is the offset just past its line.
  for (std::string text; std::getline(in, text);) line_ends.push_back(at += text.size() + 1);
  ASSERT_EQ(line_ends.size(), static_cast<size_t>(COMMANDS));
  // With less output than one flush size, the bound below would hold even if nothing had been
  // written early.
  ASSERT_GT(line_ends.back(), 3 * FLUSH_BYTES);
  for (int i = 0; i < COMMANDS; ++i) ASSERT_LT(line_ends[i] - sizes[i], FLUSH_BYTES) << "after command " << i;
}

// A file-size limit stands in for a full disk: it cuts the write of a message's lines short
// inside a line.
class FileSizeLimit {
 public:
  // The default action of SIGXFSZ ends the process; with the signal ignored, a write past the
  // limit fails with an error instead. The limit applies to the whole process, so an object of
  // this class should live only as long as the writes it is meant for.
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so the signal cannot strike while writes are still limited.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

TEST(CommandLogger, AWriteCutShortKeepsTheWholeLinesAndResumesLater) {
  Recorder rec;
  const std::string name = rec.logger.start_session();
  rec.feed(add_object(OBJ_TYPE_RECT, 5, 0));
  const uintmax_t first = fs::file_size(rec.path(name));
  test::LogCapture log(rec.scene.log);
  Bytes moves;
  for (int i = 0; i < 20; ++i) moves = concat({moves, set_xy(5, i, i)});
  {
    // Leaves room for 1000 bytes after the first line, too little for the 20 moves that arrive as
    // one chunk.
    FileSizeLimit limit(first + 1000);
    rec.feed(moves);
    rec.feed(set_xy(5, 100, 100));
  }
  const auto cut = rec.lines(name);  // every line parses
  ASSERT_GT(cut.size(), 1u) << "the lines that fitted are kept";
  ASSERT_LT(cut.size(), 21u);
  EXPECT_LE(fs::file_size(rec.path(name)), first + 1000);
  for (size_t i = 0; i < cut.size(); ++i) EXPECT_EQ(cut[i]["idx"], i);
  // Both chunks lost commands, yet the failure is reported once.
  EXPECT_EQ(log.count("❌ Command log " + name + ": writing failed (File too large)"), 1);

  rec.feed(set_xy(5, 7, 7));
  const auto lines = rec.lines(name);
  ASSERT_EQ(lines.size(), cut.size() + 1);
  EXPECT_EQ(lines.back()["data"], to_hex(set_xy(5, 7, 7)));
  // Lost commands still use up indexes: 0 for the add, 1 to 20 for the moves and 21 for the move
  // to 100, so this one is 22.
  EXPECT_EQ(lines.back()["idx"], 22);
  // 22 commands came before the last one; if 6 lines had been kept, 16 would be reported as lost.
  const size_t not_recorded = 22 - cut.size();
  EXPECT_EQ(log.count(fmt::format("Command log {}: writing again ({} commands were not recorded)", name, not_recorded)),
            1);
}

TEST(CommandLogger, ConcurrentWritersKeepLinesWholeAndNumbered) {
  Recorder rec;
  const std::string first = rec.logger.start_session();
  constexpr int PER_THREAD = 500;
  auto writer = [&rec](uint16_t id) {
    for (int i = 0; i < PER_THREAD; ++i) {
      const Bytes cmd = set_text(id, 0, 1.0, 0, "line " + std::to_string(i));
      rec.logger.log_command(cmd[0], cmd, 1.0, false, i + 1);
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  // The switch can fall at a different point on each run, so a line may land in either file and
  // only the two together are checked.
  const std::string second = rec.logger.start_session();
  a.join();
  b.join();
  rec.logger.flush();

  std::set<int> seen;
  size_t total = 0;
  for (const std::string& name : {first, second}) {
    for (const Line& line : rec.lines(name)) {
      seen.insert(line["idx"].get<int>());
      ++total;
    }
  }
  EXPECT_EQ(rec.file_count(), 2u);
  EXPECT_EQ(total, 2u * PER_THREAD);
  // 1000 different numbers with 999 as the highest leave no gap and no duplicate.
  ASSERT_EQ(seen.size(), 2u * PER_THREAD);
  EXPECT_EQ(*seen.rbegin(), 2 * PER_THREAD - 1);
}

}  // namespace
}  // namespace ostrelws
