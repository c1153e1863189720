/*
 * Turns a JSON document into text by walking it recursively and handing each value to a
 * JsonWriter, which takes care of commas, escapes and number forms.
 */
#include "viewer/snapshot_text.h"

#include "viewer/snapshot_json.h"
#include "viewer/snapshot_writer.h"

namespace ostrelws {

namespace {

// Recurses once per nesting level, and ordered objects keep their insertion order. Each call
// writes exactly one value, which is what the writer expects after a key.
void write_value(JsonWriter& writer, const SnapshotJson& value) {
  switch (value.type()) {
    case SnapshotJson::value_t::object:
      writer.begin_object();
      for (const auto& [key, member] : value.get_ref<const SnapshotJson::object_t&>()) {
        writer.key(key);
        write_value(writer, member);
      }
      writer.end_object();
      return;
    case SnapshotJson::value_t::array:
      writer.begin_array();
      for (const SnapshotJson& element : value.get_ref<const SnapshotJson::array_t&>()) write_value(writer, element);
      writer.end_array();
      return;
    case SnapshotJson::value_t::string:
      writer.string(value.get_ref<const std::string&>());
      return;
    case SnapshotJson::value_t::boolean:
      writer.boolean(value.get<bool>());
      return;
    case SnapshotJson::value_t::number_integer:
      writer.integer(value.get<int64_t>());
      return;
    // Kept apart from the signed case because values above INT64_MAX, such as
    // 18446744073709551615, fit only in uint64_t.
    case SnapshotJson::value_t::number_unsigned:
      writer.unsigned_integer(value.get<uint64_t>());
      return;
    case SnapshotJson::value_t::number_float:
      writer.real(value.get<double>());
      return;
    case SnapshotJson::value_t::binary:
      // A binary value can carry JSON text made earlier, which is copied in unparsed; without such
      // text it becomes null.
      if (auto text = prewritten_text(value)) {
        writer.raw(*text);
        return;
      }
      writer.null();
      return;
    case SnapshotJson::value_t::null:
    case SnapshotJson::value_t::discarded:
      writer.null();
      return;
  }
}

}  // namespace

std::string _snapshot_to_json_text(const nlohmann::ordered_json& document) {
  std::string out;
  JsonWriter writer(out);
  write_value(writer, document);
  // The writer grows the string beyond what it has written, so the unused tail must be cut off
  // here.
  out.resize(writer.size());
  return out;
}

}  // namespace ostrelws
