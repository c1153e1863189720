/*
 * Turns a JSON scene into typed records through small readers that take a pointer which may be
 * null, so a lookup and a conversion chain without checks in between. A value of the wrong kind
 * becomes an empty optional or a fallback instead of an error. read_scene_document settles the
 * document-wide flags first, stops early when there is nothing to draw, then builds the objects,
 * viewport and texture lists. The results are copies, so the JSON may be dropped afterwards.
 */
#include "render/scene_document.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace ostrelws::render {
namespace {

using json = nlohmann::json;

// The pointer refers into `object` and lasts only as long as it does. A key holding JSON null
// yields a non-null pointer, so callers still check the kind.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Numeric strings and booleans are refused, not converted.
std::optional<double> number(const json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double v = value->get<double>();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

double real(const json& object, const char* key, double fallback = 0.0) {
  return number(member(object, key)).value_or(fallback);
}

// Whole numbers as the page's bit operations see them; beyond 2^53 nothing is exact anyway.
int64_t whole(double v) {
  // The bound sits just below 2^53 and keeps the cast defined. Fractions drop toward zero, so -2.7
  // gives -2, while 1e16 gives 0.
  return std::abs(v) < 9.0e15 ? static_cast<int64_t>(v) : 0;
}

int integer(const json& object, const char* key, int fallback = 0) {
  const auto v = number(member(object, key));
  // Narrowing through 32 bits wraps as the page does: 4294967295 becomes -1. The fallback serves
  // only a missing or non-numeric value, not an oversized one.
  return v ? static_cast<int>(static_cast<int32_t>(whole(*v))) : fallback;
}

// ToUint32 of the page's `>>> 0`.
uint32_t argb(const json* value) {
  // A negative number wraps, so -1 reads as 0xFFFFFFFF. An absent colour is 0, whose alpha is zero
  // too.
  const auto v = number(value);
  return v ? static_cast<uint32_t>(static_cast<uint64_t>(whole(*v))) : 0u;
}

// Only a literal true counts; 1 or "true" does not.
bool is_true(const json& object, const char* key) {
  const json* v = member(object, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Takes a pointer so that a missing parent object answers "not false", which leaves the caller's
// flag on.
bool is_false(const json* object, const char* key) {
  const json* v = object ? member(*object, key) : nullptr;
  return v != nullptr && v->is_boolean() && !v->get<bool>();
}

// A list of exactly N numbers, else none.
template <std::size_t N>
std::optional<std::array<double, N>> fixed_list(const json* value) {
  // A longer list is refused as well, not cut to N.
  if (value == nullptr || !value->is_array() || value->size() != N) return std::nullopt;
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto v = number(&(*value)[i]);
    if (!v) return std::nullopt;
    out[i] = *v;
  }
  return out;
}

std::optional<Point> point(const json& value) {
  const auto xy = fixed_list<2>(&value);
  if (!xy) return std::nullopt;
  return Point{(*xy)[0], (*xy)[1]};
}

// Each element converted; none when the value is not a list or an element is refused.
template <class T, class Convert>
std::optional<std::vector<T>> list_of(const json* value, Convert convert) {
  // An empty list gives an empty vector, which stays distinct from none.
  if (value == nullptr || !value->is_array()) return std::nullopt;
  std::vector<T> out;
  out.reserve(value->size());
  for (const json& element : *value) {
    const std::optional<T> v = convert(element);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

// An element that is not a number reads as NaN, as the page's arithmetic would see it.
std::optional<std::vector<double>> reals(const json* value) {
  // The converter always returns a value, so one bad element cannot refuse the list and later
  // elements keep their positions.
  return list_of<double>(value, [](const json& e) { return std::optional(number(&e).value_or(std::nan(""))); });
}

// An element that is not a number reads as an index that is never valid.
std::optional<std::vector<int64_t>> indices(const json* value) {
  return list_of<int64_t>(value, [](const json& e) {
    const auto v = number(&e);
    return std::optional<int64_t>(v ? whole(*v) : -1);
  });
}

// One malformed point refuses the whole list, whereas triangles() drops just the bad entry.
std::optional<std::vector<Point>> points(const json* value) { return list_of<Point>(value, point); }

std::optional<std::array<Point, 4>> billboard(const json* value) {
  if (value == nullptr || !value->is_array() || value->size() != 4) return std::nullopt;
  std::array<Point, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto p = point((*value)[i]);
    if (!p) return std::nullopt;
    out[i] = *p;
  }
  return out;
}

// Each entry is laid out as three corner pairs, the shade, then three vertex numbers. Entries that
// are too short or have a bad corner are skipped, so the result may be shorter than the input.
std::optional<std::vector<MeshTriangle>> triangles(const json* value) {
  if (value == nullptr || !value->is_array()) return std::nullopt;
  std::vector<MeshTriangle> out;
  out.reserve(value->size());
  for (const json& entry : *value) {
    if (!entry.is_array() || entry.size() < 7) continue;
    MeshTriangle t;
    bool whole_entry = true;
    for (std::size_t k = 0; k < 3 && whole_entry; ++k) {
      const auto p = point(entry[k]);
      whole_entry = p.has_value();
      if (p) t.corners[k] = *p;
    }
    if (!whole_entry) continue;
    // The shade is not clamped here; only a non-number falls back to 255. A bad vertex number
    // becomes -1 and the triangle is kept.
    t.shade = static_cast<int>(whole(number(&entry[3]).value_or(255.0)));
    for (std::size_t k = 0; k < 3; ++k) t.indices[k] = whole(number(&entry[4 + k]).value_or(-1.0));
    out.push_back(t);
  }
  return out;
}

// Any object counts as a gradient, even an empty one, whose fields then all read as 0.
std::optional<Gradient> gradient(const json* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  return Gradient{real(*value, "size"), argb(member(*value, "color2")), integer(*value, "flags"),
                  real(*value, "angle")};
}

// These assignments replace the initialisers of DocObject, so an absent key takes the fallback
// given here: a missing "penSize" ends as 0, not 1.
DocObject read_object(const json& o) {
  DocObject d;
  d.id = whole(real(o, "id"));
  d.type = integer(o, "type");
  d.x = real(o, "x");
  d.y = real(o, "y");
  d.w = real(o, "w");
  d.h = real(o, "h");
  d.color = argb(member(o, "color"));
  d.pen_size = real(o, "penSize");
  d.pen_shape = integer(o, "penShape");
  d.line_style = integer(o, "lineStyle");
  d.rx = real(o, "rx");
  d.ry = real(o, "ry");
  d.a0 = real(o, "a0");
  d.a1 = real(o, "a1");
  d.points = points(member(o, "points"));
  if (const json* text = member(o, "text"); text && text->is_string()) d.text = text->get<std::string>();
  d.mat3 = fixed_list<9>(member(o, "mat3"));
  d.model_matrix = fixed_list<16>(member(o, "modelMatrix"));
  d.no_view_mat = is_true(o, "noViewMat");
  if (const json* p = member(o, "projectedVec")) d.projected_vec = point(*p);
  d.projected_billboard = billboard(member(o, "projectedBillboard"));
  d.vertices3d = reals(member(o, "vertices3d"));
  d.indices3d = indices(member(o, "indices3d"));
  d.uvs3d = reals(member(o, "uvs3d"));
  d.world_clipped_out = is_true(o, "worldClippedOut");
  d.mesh_triangles = triangles(member(o, "projectedMeshTriangles"));
  d.mesh_client_project = is_true(o, "meshClientProject");
  // Left unset when absent, because slot 0 must stay distinguishable from no slot.
  if (const auto slot = number(member(o, "textureSlot"))) d.texture_slot = static_cast<int>(whole(*slot));
  d.font_slot = integer(o, "fontSlot");
  d.text_scale = real(o, "textScale", 1.0);
  d.text_align = integer(o, "textAlign");
  if (const json* url = member(o, "textureUrl"); url && url->is_string()) d.texture_url = url->get<std::string>();
  d.sprite = fixed_list<4>(member(o, "sprite"));
  d.grad = gradient(member(o, "grad"));
  return d;
}

std::optional<int64_t> key_number(const std::string& key) {
  char* end = nullptr;
  const long long v = std::strtoll(key.c_str(), &end, 10);
  // The whole key must be consumed, so "12a" is refused. The empty key needs its own test, since
  // there the end pointer equals the start and the length check would pass.
  if (key.empty() || end != key.c_str() + key.size()) return std::nullopt;
  return v;
}

}  // namespace

SceneDocument read_scene_document(const json& document) {
  SceneDocument doc;
  const json* stats = member(document, "stats");
  // Read before the early return below, so the flags hold even for a document without content.
  // Missing stats leave them on.
  doc.lit = !is_false(stats, "poweredOn") && !is_false(stats, "displayOn");
  doc.clipping = !is_false(stats, "clippingEnabled");
  const json* order = member(document, "order");
  const json* objects = member(document, "objects");
  // "objects" need only be something other than null: if it is a list, the document has content
  // but no records.
  doc.has_content = order && order->is_array() && objects && !objects->is_null();
  if (!doc.has_content) return doc;
  // An order entry that is not a number becomes -1 and keeps its place.
  if (const auto ids = indices(order)) doc.order = *ids;
  if (objects->is_object()) {
    for (const auto& [key, record] : objects->items()) {
      const auto id = key_number(key);
      // The map is keyed by the JSON key, not by the record's own "id". emplace keeps the first
      // record if two keys, such as "07" and "7", give the same number.
      if (id && record.is_object()) doc.objects.emplace(*id, read_object(record));
    }
  }
  // A viewport object replaces all four defaults, so one without "w" gives width 0; without the
  // object the HUD size stays.
  if (const json* vp = member(document, "viewport"); vp && vp->is_object()) {
    doc.viewport_x = real(*vp, "x");
    doc.viewport_y = real(*vp, "y");
    doc.viewport_w = real(*vp, "w");
    doc.viewport_h = real(*vp, "h");
  }
  doc.vp_matrix = fixed_list<16>(member(document, "vp_matrix"));
  if (const json* orders = member(document, "offscreenOrders"); orders && orders->is_object()) {
    for (const auto& [key, list] : orders->items()) {
      const auto target = key_number(key);
      const auto ids = indices(&list);
      if (target && ids) doc.offscreen_orders.emplace(*target, *ids);
    }
  }
  if (const json* textures = member(document, "userTextures"); textures && textures->is_object()) {
    // JSON keys iterate as text, with "10" before "2"; collecting them by number first gives 2,
    // then 10. The sort uses the key, while the entry's slot comes from its own field.
    std::map<int64_t, UserTextureEntry> by_slot;
    for (const auto& [key, entry] : textures->items()) {
      const auto slot = key_number(key);
      if (!slot || !entry.is_object()) continue;
      by_slot[*slot] = UserTextureEntry{integer(entry, "slot"), integer(entry, "target", -1), integer(entry, "w"),
                                        integer(entry, "h"), is_true(entry, "transparent")};
    }
    for (const auto& [slot, entry] : by_slot) doc.user_textures.push_back(entry);
  }
  return doc;
}

// Only the parse rejects bad text; valid JSON of an unexpected shape goes through the tolerant
// readers.
SceneDocument parse_scene_document(std::string_view json_text) {
  return read_scene_document(json::parse(json_text));
}

}  // namespace ostrelws::render
