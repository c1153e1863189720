/*
 * Checks that a logged line reaches the output file and the subscribers with the same time stamp
 * and text, that a throwing subscriber does not stop the others, and that lines from parallel
 * threads do not mix. The log writes to a FILE it is given, or to none when passed null.
 * OutputFile supplies that file and reads it back, and message_of strips the stamp so that tests
 * can compare the text alone.
 */
#include "base/debug_log.h"

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

// The single capture group is the message behind the stamp, which message_of returns.
const std::regex STAMPED(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] (.*))");

// A temporary file as the log's output, read back whole.
struct OutputFile {
  // std::tmpfile may return null, so tests assert on it before use. The log gets only the raw
  // pointer, and declaring the OutputFile before the log keeps the file open for as long as the
  // log exists.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};

  std::vector<std::string> lines() const {
    // The position is at the end after writing, and C streams need a repositioning call between
    // writing and reading.
    std::rewind(file.get());
    std::string text;
    // The character is held in an int so that EOF stays distinct from a 0xFF byte.
    for (int c; (c = std::fgetc(file.get())) != EOF;) text += static_cast<char>(c);
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    // std::getline also accepts a last line without a newline, so a truncated one has to be caught
    // here.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "a line is cut short";
    return out;
  }
};

std::string message_of(const std::string& line) {
  std::smatch match;
  // A line without a stamp comes back marked instead of empty, so the failed comparison shows the
  // line itself.
  return std::regex_match(line, match, STAMPED) ? match[1].str() : "<not stamped: " + line + ">";
}

TEST(DebugLog, WritesStampedLinesToItsOutputAndItsSubscribers) {
  OutputFile out;
  ASSERT_TRUE(out.file);
  DebugLog log(out.file.get());
  std::vector<std::string> seen;
  log.subscribe([&seen](const std::string& line) { seen.push_back(line); });
  log("first");
  // The braces must come out as written, which shows that messages are not treated as format
  // strings.
  log("🔴 second with {} braces");

  const std::vector<std::string> written = out.lines();
  ASSERT_EQ(written, seen) << "subscribers see the written line, without its newline";
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(message_of(written[0]), "first");
  EXPECT_EQ(message_of(written[1]), "🔴 second with {} braces");
  EXPECT_TRUE(std::regex_match("[" + log_time_text() + "] x", STAMPED));
}

TEST(DebugLog, SubscribersComeAndGoAndAFailingOneSilencesNoOther) {
  DebugLog log(nullptr);  // only the subscribers see the lines
  std::vector<std::string> first, last;
  const int a = log.subscribe([&first](const std::string& line) { first.push_back(message_of(line)); });
  // It sits between the other two, so the last subscriber receives "one" only if the exception is
  // contained.
  const int thrower = log.subscribe([](const std::string&) { throw std::runtime_error("subscriber failed"); });
  const int b = log.subscribe([&last](const std::string& line) { last.push_back(message_of(line)); });
  EXPECT_NE(a, thrower);
  EXPECT_NE(thrower, b);

  log("one");
  log.unsubscribe(a);
  log("two");
  log.unsubscribe(thrower);
  log.unsubscribe(b);
  log("three");
  log.unsubscribe(b);  // a handle given back twice is ignored

  EXPECT_EQ(first, std::vector<std::string>{"one"});
  EXPECT_EQ(last, (std::vector<std::string>{"one", "two"}));
}

TEST(DebugLog, LinesOfSeveralThreadsStayWhole) {
  OutputFile out;
  ASSERT_TRUE(out.file);
  DebugLog log(out.file.get());
  constexpr int THREADS = 4;
  constexpr int LINES = 300;
  const std::string body(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // The loop variable t is captured by value because it changes while the threads run; log and
    // body outlive the threads thanks to the joins below.
    threads.emplace_back([&log, &body, t] {
      for (int i = 0; i < LINES; ++i) log(std::to_string(t) + body);
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> written = out.lines();
  ASSERT_EQ(written.size(), static_cast<std::size_t>(THREADS * LINES));
  for (const std::string& line : written) {
    const std::string message = message_of(line);
    // One digit for the thread plus 200 letters gives 201 characters. A line cut into by another
    // thread would break the length or the ending.
    ASSERT_TRUE(message.size() == body.size() + 1 && message.ends_with(body)) << line;
  }
}

}  // namespace
}  // namespace ostrelws
