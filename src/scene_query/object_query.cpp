/*
 * Turns request values into an ObjectFilter, picks the matching objects and writes them as JSON.
 * read_filter answers the first bad value with a message, so the filter it returns holds just
 * values it could read. find_objects tests id, type and text while the renderer collects places,
 * and visibility on the places that come back. found_json then formats the results; no state is
 * kept between calls.
 */
#include "scene_query/object_query.h"


#include <fmt/format.h>

#include "base/text.h"
#include "base/util.h"
#include "protocol/vocabulary.h"

namespace ostrelws::scene_query {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Both sides are lowered, so "text" finds TEXT; a name missing from the table gives no number.
std::optional<int> type_named(std::string_view name) {
  for (const auto& [number, type_name] : OBJ_TYPE_NAMES) {
    if (ascii_lower(type_name) == ascii_lower(name)) return number;
  }
  return std::nullopt;
}

// Takes 12 as well as "12", since a URL's query delivers text; 12.0 is a float to the JSON library
// and gives nothing.
std::optional<int64_t> id_value(const json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_string()) return whole_number_text(value.get<std::string>());
  return std::nullopt;
}

std::optional<bool> truth_value(const json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string() && value.get<std::string>() == "true") return true;
  if (value.is_string() && value.get<std::string>() == "false") return false;
  return std::nullopt;
}

// The filters a record alone decides, before anything is drawn.
bool record_matches(const render::DocObject& o, const ObjectFilter& filter) {
  // An unset filter lets the record pass. An empty text filter is found at position 0 of every
  // string, so it also passes objects without text.
  if (filter.id && o.id != *filter.id) return false;
  if (filter.type && o.type != *filter.type) return false;
  if (filter.text && o.text.find(*filter.text) == std::string::npos) return false;
  return true;
}

ordered_json box_json(const render::PixelBox& box) { return {{"x", box.x}, {"y", box.y}, {"w", box.w}, {"h", box.h}}; }

}  // namespace

std::variant<ObjectFilter, std::string> read_filter(const json& values) {
  ObjectFilter filter;
  if (!values.is_object()) return std::string("The filters must be an object");
  if (const auto text = values.find("text"); text != values.end()) {
    if (!text->is_string()) return std::string("text must be a string");
    filter.text = text->get<std::string>();
  }
  if (const auto type = values.find("type"); type != values.end()) {
    // Type names are the accepted form: the JSON number 3 leaves the filter empty and is answered
    // with "Unknown object type: 3".
    filter.type = type->is_string() ? type_named(type->get<std::string>()) : std::nullopt;
    if (!filter.type) return fmt::format("Unknown object type: {}", type->is_string() ? type->get<std::string>() : type->dump());
  }
  if (const auto id = values.find("id"); id != values.end()) {
    filter.id = id_value(*id);
    // An empty optional means "no filter" to find_objects, so an unreadable id has to end here or
    // the query would match every id.
    if (!filter.id) return std::string("id must be a whole number");
  }
  if (const auto visible = values.find("visible"); visible != values.end()) {
    filter.visible = truth_value(*visible);
    if (!filter.visible) return std::string("visible must be true or false");
  }
  return filter;
}

std::vector<FoundObject> find_objects(const render::SceneDocument& doc, const render::RenderSources& sources,
                                      const ObjectFilter& filter) {
  std::vector<FoundObject> out;
  const auto places = render::object_places(doc, sources, [&filter](const render::DocObject& o) {
    return record_matches(o, filter);
  });
  for (const render::ObjectPlace& place : places) {
    if (filter.visible && place.visible != *filter.visible) continue;
    // The places were made from this same doc, hence the dereference without a null test.
    const render::DocObject& o = *doc.find(place.id);
    out.push_back(FoundObject{o.id, o.type, o.text, o.x, o.y, o.w, o.h, o.color, place.box, place.visible});
  }
  return out;
}

ordered_json found_json(const FoundObject& found) {
  const auto name = OBJ_TYPE_NAMES.find(found.type);
  // The ARGB colour is split in two: 0x80FF0000 gives color "#ff0000" and alpha 128.
  return {
      {"id", found.id},
      {"type", name != OBJ_TYPE_NAMES.end() ? std::string(name->second) : fmt::format("TYPE_{}", found.type)},
      {"text", found.text.empty() ? ordered_json(nullptr) : ordered_json(found.text)},
      {"x", found.x},
      {"y", found.y},
      {"w", found.w},
      {"h", found.h},
      {"color", fmt::format("#{:06x}", found.color & 0xFFFFFFu)},
      {"alpha", found.color >> 24},
      {"box", found.box ? box_json(*found.box) : ordered_json(nullptr)},
      {"visible", found.visible},
  };
}

ordered_json found_json(const std::vector<FoundObject>& found) {
  ordered_json list = ordered_json::array();
  for (const FoundObject& f : found) list.push_back(found_json(f));
  return list;
}

}  // namespace ostrelws::scene_query
