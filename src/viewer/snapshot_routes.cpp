/*
 * Registers two GET routes that build a snapshot per request and answer with JSON text. The scene
 * route sends the whole document, with the host and port taken from the request. The debug route
 * reduces the document to counts and small samples, and reports an exception as JSON.
 */
#include "viewer/snapshot_routes.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include <boost/core/demangle.hpp>
#include <fmt/format.h>

#include "viewer/snapshot.h"
#include "viewer/snapshot_host.h"
#include "viewer/snapshot_json.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {

namespace {

using http::Request;
using http::Response;

constexpr std::size_t SAMPLE_OBJECTS = 5;
constexpr std::size_t SAMPLE_ORDER = 10;
constexpr int DEBUG_PORT = 8765;

// Documents have to go through _snapshot_to_json_text: the library's own dump would write the
// prewritten records as binary values instead of their JSON.
Response json_text_response(const SnapshotJson& value) {
  return Response::bytes(_snapshot_to_json_text(value), "application/json; charset=utf-8");
}

// The member when the document has it with the expected kind, else `empty`.
const SnapshotJson& member_or(const SnapshotJson& doc, const char* key, const SnapshotJson& empty) {
  // Comparing types means a null or a value of another kind also yields `empty`. The result refers
  // into doc or to `empty`, so both must outlive it.
  const auto it = doc.find(key);
  return it != doc.end() && it->type() == empty.type() ? *it : empty;
}

SnapshotJson debug_summary(const SnapshotJson& doc) {
  static const SnapshotJson no_array = SnapshotJson::array();
  static const SnapshotJson no_object = SnapshotJson::object();
  const SnapshotJson& order = member_or(doc, "order", no_array);
  const SnapshotJson& objects = member_or(doc, "objects", no_object);
  SnapshotJson sample_objects = SnapshotJson::object();
  for (const auto& [id, record] : objects.items()) {
    // The ordered JSON type iterates in insertion order, so the sample is the first five records,
    // or all when there are fewer.
    if (sample_objects.size() == SAMPLE_OBJECTS) break;
    put(sample_objects, id, record);
  }
  SnapshotJson sample_order = SnapshotJson::array();
  for (std::size_t i = 0; i < std::min(order.size(), SAMPLE_ORDER); ++i) push(sample_order, order[i]);

  SnapshotJson summary = json_object(7);
  put(summary, "success", true);
  // Counts come from the full document, not from the samples: 200 objects report 200 beside 5
  // sample records.
  put(summary, "order_count", order.size());
  put(summary, "objects_count", objects.size());
  put(summary, "stats", member_or(doc, "stats", no_object));
  put(summary, "viewport", member_or(doc, "viewport", no_object));
  put(summary, "sample_objects", std::move(sample_objects));
  put(summary, "sample_order", std::move(sample_order));
  return summary;
}

Response debug_snapshot(AppState& app) {
  try {
    // debug_summary copies what it picks, so the response does not depend on the document after
    // this statement.
    return json_text_response(debug_summary(*_scene_snapshot(app, "127.0.0.1", DEBUG_PORT)));
  } catch (const std::exception& error) {
    SnapshotJson failure = json_object(3);
    put(failure, "success", false);
    put(failure, "error", error.what());
    // typeid on the reference names the thrown type, not std::exception, so the text begins with a
    // name such as std::runtime_error. It is a single line, not a call stack.
    put(failure, "traceback", fmt::format("{}: {}", boost::core::demangle(typeid(error).name()), error.what()));
    return json_text_response(failure);
  }
}

}  // namespace

void register_snapshot_routes(http::Router& router, AppState& app) {
  // The handlers hold app by reference, so it must outlive the router.
  router.add_worker("GET", "/api/scene_snapshot", [&app](Request& request) {
    const auto header = request.headers.find("host");
    // HostPort owns its host string, so nothing refers to the header text after this statement.
    const HostPort origin = _host_port_from_request(header != request.headers.end() ? header->second : "");
    return json_text_response(*_scene_snapshot(app, origin.host, origin.port));
  });
  router.add_worker("GET", "/debug/snapshot", [&app](Request&) { return debug_snapshot(app); });
}

}  // namespace ostrelws
