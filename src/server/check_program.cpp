/*
 * Replays a recorded session log and holds the HUD picture at its marks against PNG files in the
 * golden directory. check_log opens one OfflineReplay and walks the marks in order; check_mark
 * plays up to a mark, takes the picture and either writes it as golden or hands it to
 * compare_mark. The outcomes are printed as they come, gathered in a report and, on request,
 * written as JUnit XML. A failure inside one mark becomes that mark's outcome, while a failure
 * outside the marks ends the run with exit code 2.
 */
#include "server/check_program.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

#include <fmt/format.h>

#include "app/check_command_line.h"
#include "base/file_bytes.h"
#include "codecs/png_codec.h"
#include "golden/junit_report.h"
#include "golden/picture_compare.h"
#include "recording/mark_line.h"
#include "recording/replay_log.h"
#include "viewer/offline_replay.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// No HUD picture is near this size; a bigger file is not a golden picture of ours.
constexpr std::uintmax_t MAX_GOLDEN_BYTES = 64u << 20;

struct MarkFiles {
  fs::path golden;
  fs::path actual;      // the HUD as the check saw it, beside a failing golden picture
  fs::path difference;  // the differing pixels in red
};

MarkFiles files_of(const fs::path& dir, const std::string& name) {
  return {dir / (name + ".png"), dir / (name + ".actual.png"), dir / (name + ".diff.png")};
}

std::string png_of(const RgbaImage& picture) { return encode_png_rgba(picture.pixels.data(), picture.w, picture.h); }

// Pictures left by an earlier failing run say nothing true once the mark matches.
void remove_stale(const MarkFiles& files) {
  std::error_code ignored;  // a file that is not there is what we want
  fs::remove(files.actual, ignored);
  fs::remove(files.difference, ignored);
}

// Holds the picture against the golden file and writes the actual and difference pictures only
// when the pixels differ. The 0.0 in its results is a placeholder for the time, which check_log
// fills in.
MarkCheck compare_mark(const std::string& name, const RgbaImage& picture, const MarkFiles& files,
                       const CheckCommandLine& cl) {
  std::error_code ec;
  // With the error code overload a path that cannot be examined does not throw; it counts as a
  // missing golden picture.
  if (!fs::exists(files.golden, ec)) {
    return {name, MarkOutcome::missing_golden,
            fmt::format("no golden picture {} (--update writes it)", files.golden.string()), 0.0};
  }
  const auto bytes = read_file_bytes(files.golden, MAX_GOLDEN_BYTES);
  if (!bytes) return {name, MarkOutcome::error, fmt::format("cannot read {}", files.golden.string()), 0.0};
  RgbaImage golden;
  try {
    golden = decode_rgba(*bytes);
  } catch (const std::exception& e) {
    return {name, MarkOutcome::error, fmt::format("{} is not a picture: {}", files.golden.string(), e.what()), 0.0};
  }
  const auto result = compare_pictures(picture, golden, {.tolerance = cl.tolerance, .max_differing = cl.max_differing});
  // No result means the two pictures have different sizes, so there is no pixel comparison and no
  // difference picture to write.
  if (!result) return {name, MarkOutcome::error, "the HUD picture is " + size_mismatch(picture, golden), 0.0};
  if (result->match) {
    remove_stale(files);
    return {name, MarkOutcome::passed, comparison_summary(*result), 0.0};
  }
  write_file_bytes(files.actual, png_of(picture));
  write_file_bytes(files.difference, png_of(result->difference));
  return {name, MarkOutcome::differs,
          fmt::format("{}; difference picture {}, the HUD as seen {}", comparison_summary(*result),
                      files.difference.string(), files.actual.string()),
          0.0};
}

// `written` holds the names saved in this run and must be the same set for all marks of a log, or
// a repeated name would overwrite its golden picture.
MarkCheck check_mark(OfflineReplay& replay, std::size_t index, const CheckCommandLine& cl,
                     std::set<std::string>& written) {
  const ReplayMark& mark = replay.marks()[index];
  // The name becomes part of a file path, so it is checked before anything is played or written.
  if (!is_mark_name(mark.name)) {
    return {mark.name, MarkOutcome::error, "the mark's name cannot name a picture file", 0.0};
  }
  replay.play_to_mark(index);
  const RgbaImage picture = replay.picture(1);
  const MarkFiles files = files_of(cl.golden, mark.name);
  // A mark that comes again is held to the picture of its first time.
  if (cl.update && written.insert(mark.name).second) {
    write_file_bytes(files.golden, png_of(picture));
    remove_stale(files);
    return {mark.name, MarkOutcome::written, fmt::format("wrote {}", files.golden.string()), 0.0};
  }
  return compare_mark(mark.name, picture, files, cl);
}

const char* outcome_word(MarkOutcome outcome) {
  switch (outcome) {
    case MarkOutcome::passed: return "PASS";
    case MarkOutcome::written: return "NEW";
    case MarkOutcome::differs: return "FAIL";
    case MarkOutcome::missing_golden: return "MISSING";
    case MarkOutcome::error: return "ERROR";
  }
  return "?";
}

// Returns 2 for a log without marks, otherwise 1 or 0 from the report. Exceptions from reading the
// log or writing the report are left to run_check_program.
int check_log(const CheckCommandLine& cl) {
  const auto started = std::chrono::steady_clock::now();
  OfflineReplay replay(read_replay_log(cl.log), nullptr);
  if (replay.marks().empty()) {
    std::fprintf(stderr, "Error: %s has no marks (POST /api/mark while the session is recorded)\n",
                 cl.log.string().c_str());
    return 2;
  }
  // The directory is made only for --update; a plain check leaves a wrong path alone and reports
  // its pictures as missing.
  if (cl.update) fs::create_directories(cl.golden);
  CheckReport report{.suite = cl.log.filename().string(), .marks = {}, .seconds = 0.0};
  std::set<std::string> written;
  // The marks share one replay, so going through them in rising order moves it forward through the
  // log.
  for (std::size_t i = 0; i < replay.marks().size(); ++i) {
    const auto mark_started = std::chrono::steady_clock::now();
    MarkCheck check;
    try {
      check = check_mark(replay, i, cl, written);
    } catch (const std::exception& e) {
      // A picture that cannot be written fails its mark; the others and the report go on.
      check = {replay.marks()[i].name, MarkOutcome::error, e.what(), 0.0};
    }
    check.seconds = Seconds(std::chrono::steady_clock::now() - mark_started).count();
    std::printf("%-7s %s: %s\n", outcome_word(check.outcome), check.name.c_str(), check.detail.c_str());
    report.marks.push_back(std::move(check));
  }
  report.seconds = Seconds(std::chrono::steady_clock::now() - started).count();
  std::printf("%zu marks checked, %zu failed (%.2f s)\n", report.marks.size(), failed_marks(report), report.seconds);
  if (!cl.junit.empty()) write_file_bytes(cl.junit, junit_xml(report));
  return check_failed(report) ? 1 : 0;
}

}  // namespace

int run_check_program(int argc, const char* const* argv) {
  const auto parsed = parse_check_command_line(argc, argv);
  // An int in place of a command line means the parser has already settled the exit code, so
  // nothing is replayed.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  try {
    return check_log(std::get<CheckCommandLine>(parsed));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 2;
  }
}

}  // namespace ostrelws
