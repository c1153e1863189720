#pragma once
// Building the snapshot's JSON values quickly. Every key of a snapshot object is written
// exactly once, so keys are appended without the ordered map's linear search for an
// existing key, which would dominate a thousand-object document.
//
// Object records go further: they are written straight to JSON text while the document
// is built and kept in the tree as binary values of PREWRITTEN_JSON_SUBTYPE, which
// _snapshot_to_json_text copies out as they are. A tree of a thousand records costs
// more to build, free and walk than a whole frame's budget. Their size still counts
// the records, but reading one needs a parse of its text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace ostrelws {

using SnapshotJson = nlohmann::ordered_json;

inline constexpr std::uint8_t PREWRITTEN_JSON_SUBTYPE = 0x4A;

// A tree node holding JSON text that the snapshot writer produced.
inline SnapshotJson prewritten(std::string_view json_text) {
  SnapshotJson::binary_t::container_type bytes(json_text.size());
  std::memcpy(bytes.data(), json_text.data(), json_text.size());
  return SnapshotJson::binary(std::move(bytes), PREWRITTEN_JSON_SUBTYPE);
}

// The text of a prewritten node; none for any other value.
inline std::optional<std::string_view> prewritten_text(const SnapshotJson& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != PREWRITTEN_JSON_SUBTYPE) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline SnapshotJson json_object(std::size_t capacity) {
  SnapshotJson object = SnapshotJson::object();
  object.get_ref<SnapshotJson::object_t&>().reserve(capacity);
  return object;
}

inline SnapshotJson json_array(std::size_t capacity) {
  SnapshotJson array = SnapshotJson::array();
  array.get_ref<SnapshotJson::array_t&>().reserve(capacity);
  return array;
}

// Appends a key the object does not hold yet.
template <class V>
void put(SnapshotJson& object, std::string_view key, V&& value) {
  object.get_ref<SnapshotJson::object_t&>().emplace_back(std::string(key), SnapshotJson(std::forward<V>(value)));
}

template <class V>
void push(SnapshotJson& array, V&& value) {
  array.get_ref<SnapshotJson::array_t&>().emplace_back(std::forward<V>(value));
}

}  // namespace ostrelws
