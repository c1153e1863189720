/*
 * Builds the page's document in stages: it checks under the snapshot mutex whether the panel lists
 * are due, copies the scene under the scene lock, makes the JSON from the copy, and publishes the
 * result through the flicker guard. When the scene lock does not come free in time, the stored
 * document is refreshed and sent instead. The two locks are taken one after the other here, so
 * slow work on JSON holds up neither the scene nor other builders. Documents are replaced, not
 * edited, because pages may still be reading the old one.
 */
#include "viewer/snapshot.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/local_addresses.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "viewer/snapshot_copy.h"
#include "viewer/snapshot_document.h"
#include "viewer/snapshot_fallback.h"
#include "viewer/snapshot_status.h"

namespace ostrelws {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto SCENE_LOCK_WAIT = std::chrono::milliseconds(100);
// Measured from entry, so waiting for the scene lock counts too. A build that misses the lock
// returns earlier and is not measured.
constexpr double BIG_SNAPSHOT_MS = 16.0;


std::size_t order_length(const SnapshotJson& doc) {
  const auto order = doc.find("order");
  return order != doc.end() && order->is_array() ? order->size() : 0;
}

bool has_stats(const SnapshotJson& doc) {
  const auto stats = doc.find("stats");
  return stats != doc.end() && stats->is_object();
}

// Replaces the stored document with an updated copy of it, unless a scene clear (or
// another builder) replaced it meanwhile.
void restore_if_unchanged(AppState& app, const Snapshot& was, const Snapshot& updated) {
  // Compares pointers, not contents. `was` keeps its document alive, so a newer document cannot
  // turn up at the same address and pass for it.
  std::lock_guard guard(app.snapshot.mutex);
  if (app.snapshot.last_snapshot == was) app.snapshot.last_snapshot = updated;
}

// Only the count and the pointer are taken under the mutex; the copying comes after. The count is
// not reset here, so the log line appears at misses 60, 120, 180 and so on.
Snapshot on_lock_miss(AppState& app) {
  Snapshot stored;
  int64_t misses = 0;
  {
    std::lock_guard guard(app.snapshot.mutex);
    misses = ++app.snapshot._snapshot_lock_misses;
    stored = app.snapshot.last_snapshot;
  }
  if (misses % LOCK_MISS_LOG_EVERY == 0) {
    app.log(fmt::format("SNAPSHOT_LOCK: {} total lock acquisition failures (scene may not be rendering)", misses));
  }
  if (!stored || !has_stats(*stored)) {
    return std::make_shared<const SnapshotJson>(lock_miss_snapshot(app, wall_time_s()));
  }
  // last_snapshot_ts stays as it was, so a panel rebuild that was due is still due at the next
  // build.
  auto refreshed = std::make_shared<const SnapshotJson>(refreshed_snapshot(*stored, app));
  restore_if_unchanged(app, stored, refreshed);
  return refreshed;
}

// The previous document, with the new one's playback position and live counters.
SnapshotJson held_back(const SnapshotJson& stored, const SnapshotJson& fresh) {
  SnapshotJson held = stored;
  held["playbackIndex"] = fresh.at("playbackIndex");
  held["playbackPaused"] = fresh.at("playbackPaused");
  if (has_stats(held) && has_stats(fresh)) {
    copy_stats(held["stats"], fresh.at("stats"), StatsSet::held);
  }
  return held;
}

// Suppose 12 objects are stored and builds now list none: the first three return the old objects,
// and the fourth passes because the count has reached FLICKER_HOLD_MAX. The count is shared by all
// callers, so several pages use up the three builds faster than one. Roots are not in the order,
// so a scene with a single real object also counts as nearly empty.
Snapshot pass_flicker_guard(AppState& app, SnapshotJson doc, bool panels_rebuilt) {
  const bool nearly_empty = order_length(doc) <= 1;
  Snapshot stored;
  {
    std::lock_guard guard(app.snapshot.mutex);
    const bool hold = nearly_empty && app.snapshot.last_snapshot && order_length(*app.snapshot.last_snapshot) > 1 &&
                      app.snapshot._empty_snapshot_count < FLICKER_HOLD_MAX;
    if (!hold) {
      app.snapshot._empty_snapshot_count = 0;
      auto passed = std::make_shared<const SnapshotJson>(std::move(doc));
      app.snapshot.last_snapshot = passed;
      // Moves only when a document with fresh panels is stored; one that is held back leaves the
      // panels due.
      if (panels_rebuilt) app.snapshot.last_snapshot_ts = monotonic_s();
      ++app.snapshot._snapshot_diag_count;
      return passed;
    }
    ++app.snapshot._empty_snapshot_count;
    stored = app.snapshot.last_snapshot;
  }
  auto held = std::make_shared<const SnapshotJson>(held_back(*stored, doc));
  restore_if_unchanged(app, stored, held);
  return held;
}

std::string connect_ip(AppState& app) {
  return _phone_connect_ip(app.local_addresses, app.phone_peers.addresses());
}

}  // namespace

Snapshot _scene_snapshot(AppState& app, std::string_view host, int port) {
  const auto started = SteadyClock::now();
  Snapshot previous;
  bool rebuild_panels = true;
  {
    std::lock_guard guard(app.snapshot.mutex);
    // Keeps the document alive to the end of the build, since `inputs` carries only a bare pointer
    // to it.
    previous = app.snapshot.last_snapshot;
    rebuild_panels = !previous || monotonic_s() - app.snapshot.last_snapshot_ts > PANEL_REFRESH_S;
  }
  // May run host commands when its cache is stale: never while holding the scene lock.
  DocumentInputs inputs{fmt::format("http://{}:{}", host, port), connect_ip(app), 0.0, previous.get()};

  std::optional<SceneCopy> copy;
  {
    std::unique_lock lock(app.scene.lock.for_reading, std::defer_lock);
    if (!lock.try_lock_for(SCENE_LOCK_WAIT)) return on_lock_miss(app);
    copy = copy_scene(app, rebuild_panels);
  }
  copy->textures.video_urls = &app.snapshot.video_urls;
  app.snapshot.last_fw_major = copy->status.fw_major;
  // Read after the lock wait, so the document's time is close to that of the copy.
  inputs.now = wall_time_s();
  SnapshotJson doc = build_document(app, std::move(*copy), inputs);
  // Counted before `doc` is moved away; the log line gives the new scene's size even if an older
  // document is returned.
  const std::size_t listed = order_length(doc);
  Snapshot result = pass_flicker_guard(app, std::move(doc), rebuild_panels);

  const double took_ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
  if (took_ms > BIG_SNAPSHOT_MS) {
    app.log(fmt::format("BIG!!! snapshot took {:.2f}ms objects={} includeStatic={}", took_ms, listed, rebuild_panels ? 1 : 0));
  }
  return result;
}

std::optional<SnapshotJson> scene_document_now(AppState& app) {
  std::optional<SceneCopy> copy;
  {
    std::unique_lock lock(app.scene.lock.for_reading, std::defer_lock);
    if (!lock.try_lock_for(SCENE_LOCK_WAIT)) return std::nullopt;
    copy = copy_scene(app, false);
  }
  // With no panels copied and no previous document, the three panel lists come out as empty
  // arrays.
  return build_document(app, std::move(*copy), DocumentInputs{"", "", wall_time_s(), nullptr});
}

}  // namespace ostrelws
