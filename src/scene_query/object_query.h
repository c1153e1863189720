#pragma once
// The test API's object queries: which objects of a scene document match a filter, each
// with its record's place and colour and where the HUD draws it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "render/object_places.h"
#include "render/render_sources.h"
#include "render/scene_document.h"

namespace ostrelws::scene_query {

// Every filter that is set must hold.
struct ObjectFilter {
  std::optional<std::string> text;  // a part of the object's text, letter case as written
  std::optional<int> type;          // an object type number
  std::optional<int64_t> id;
  std::optional<bool> visible;
};

// From "text", "type" (a type name such as TEXT or RECT_FILLED, any letter case), "id"
// and "visible" (true or false) of an object whose values are JSON values or, from a
// URL's query, their text; other keys are not looked at. Otherwise the error to answer.
std::variant<ObjectFilter, std::string> read_filter(const nlohmann::json& values);

struct FoundObject {
  int64_t id = 0;
  int type = 0;
  std::string text;
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;  // as the record holds them
  uint32_t color = 0;                         // ARGB
  std::optional<render::PixelBox> box;        // see render::ObjectPlace
  bool visible = false;
};

// In draw order, back to front; the places are the renderer's (render::object_places),
// with the pictures of `sources`.
std::vector<FoundObject> find_objects(const render::SceneDocument& doc, const render::RenderSources& sources,
                                      const ObjectFilter& filter);

// {"id", "type" (its name), "text" (null when none), "x", "y", "w", "h", "color"
// ("#rrggbb"), "alpha" (0..255), "box" ({"x", "y", "w", "h"} or null), "visible"}.
nlohmann::ordered_json found_json(const FoundObject& found);
nlohmann::ordered_json found_json(const std::vector<FoundObject>& found);

}  // namespace ostrelws::scene_query
