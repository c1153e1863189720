/*
 * Turns a list row into a seek step by trying the entry's after_step, then a virtual entry's
 * parent_idx, then its idx. A field that is missing or of the wrong type falls through to the
 * next, and the row number is the last resort.
 */
#include "recording/replay_seek_map.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/util.h"

namespace ostrelws {

namespace {

std::optional<int64_t> whole_text(const std::string& text) {
  // Text with a '>' in it never counts as a whole number, so step_of_entry then uses the row.
  if (text.find('>') != std::string::npos) return std::nullopt;
  return whole_number_text(text);
}

int64_t step_of_entry(const nlohmann::ordered_json& entry, int64_t row) {
  // A mark shows the HUD after the command before it.
  if (const auto after = entry.find("after_step"); after != entry.end() && after->is_number_integer()) {
    return after->get<int64_t>();
  }
  const auto is_virtual = entry.find("is_virtual");
  const auto parent = entry.find("parent_idx");
  if (is_virtual != entry.end() && is_virtual->is_boolean() && is_virtual->get<bool>() && parent != entry.end() &&
      parent->is_number_integer()) {
    return parent->get<int64_t>();
  }
  const auto idx = entry.find("idx");
  if (idx == entry.end()) return row;
  if (idx->is_number_integer()) return idx->get<int64_t>();
  if (idx->is_string()) return whole_text(idx->get<std::string>()).value_or(row);
  return row;
}

}  // namespace

int64_t seek_step_for_row(const std::vector<nlohmann::ordered_json>& display, int64_t row) {
  const bool inside = row >= 0 && static_cast<size_t>(row) < display.size();
  const int64_t step = inside ? step_of_entry(display[static_cast<size_t>(row)], row) : row;
  // A row of -5 lies outside the list, stays -5 as a step and is raised to -1 here.
  return std::max<int64_t>(step, -1);
}

}  // namespace ostrelws
