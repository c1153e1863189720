#pragma once
// The JSON text a page parses: compact, ASCII only, and never a non-finite number,
// because the browser's strict parser rejects NaN and Infinity.
#include <string>

#include <nlohmann/json.hpp>

namespace ostrelws {

// Separators "," and ":" without spaces; every character outside ASCII as a \u escape
// (pairs of surrogates above U+FFFF); NaN and infinities at any depth as 0.0. A byte
// that is not valid UTF-8 becomes U+FFFD instead of failing the whole document.
std::string _snapshot_to_json_text(const nlohmann::ordered_json& document);

}  // namespace ostrelws
