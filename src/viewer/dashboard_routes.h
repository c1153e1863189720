#pragma once
// The dashboard page and its static files, read from the web folder beside the program.
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

inline constexpr const char* RELEASE_MARKER = "<!--__SIM_RELEASE_PLACEHOLDER__-->";

// The page with the release flag script in place of the first marker.
std::string inject_release_flag(std::string page, bool release);

// The file under `root` that `relative` names, or empty when it climbs out of the folder
// (through "..", an absolute path or a link) or is not a regular file.
std::filesystem::path contained_file(const std::filesystem::path& root, const std::string& relative);

// Media type from the file name's extension; "application/octet-stream" when unknown.
std::string media_type_for(const std::filesystem::path& file);

void register_dashboard_routes(http::Router& router, AppState& app);

}  // namespace ostrelws
