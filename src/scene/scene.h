#pragma once
// The one process-wide record of the simulated glasses: display objects and their
// draw order, animators, asset caches, video streams and device state.
//
// The lock rule. `lock` guards every field: callers hold it around every access, and the
// scene's own operations never take it. It is re-entrant, so a command handler may call
// helpers that lock again, and timed, so the viewer waits a bounded time and answers from
// what it has when the interpreter holds it long. Holders keep it short: the viewer copies
// what it needs under it and encodes outside. Lock order: the scene lock first, then the
// command logger's or the snapshot bookkeeping's mutex, never the reverse.
// The std::atomic fields, here and in the device state, are the one exception: they are
// read without the lock by the status documents and the fallback snapshot, which must
// answer while a long feed or seek holds it, and by the idle render pump, which must not
// wait for it; the speaker and microphone threads write their levels and the volume
// without it. Otherwise the atomics are written under the lock like the rest. A reader
// without the lock sees each atomic on its own, never a consistent set of them, which is
// all a status line needs.
// `changes` moves at the release of every hold that may have changed what is drawn (see
// scene_lock.h); holders that only read take `lock.for_reading`. Animation steps move it
// only when a property changed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/parser_diagnostics.h"
#include "scene/video_slot.h"
#include "scene/animator.h"
#include "scene/asset_cache.h"
#include "scene/cache_index.h"
#include "scene/device_state.h"
#include "scene/draw_object.h"
#include "scene/draw_tree.h"
#include "scene/ordered_map.h"
#include "scene/records.h"
#include "scene/replay_timeline.h"
#include "scene/scene_lock.h"
#include "scene/texture_slot.h"
#include "scene/upload_log.h"

namespace ostrelws {

class Scene {
 public:
  DebugLog& log;  // first: the tree logs through it
  const std::filesystem::path cache_dir;

  // What is drawn.
  DrawTree tree{log};
  std::map<int, UserTexture> user_textures;
  double viewport_x = 0.0;
  double viewport_y = 0.0;
  double viewport_w = DISPLAY_WIDTH;
  double viewport_h = DISPLAY_HEIGHT;
  bool clipping_enabled = true;
  double colour_held_until = 0.0;  // wall seconds: the end of the latest held colour

  // Animation.
  OrderedMap<uint16_t, Animator> animators;
  std::atomic<int64_t> frame_count{0};
  double virt_time = 0.0;
  double anim_accumulator = 0.0;

  // Caches and assets.
  NonPersistentSlotCache<Bytes> images;  // as uploaded, CRC trailer included
  NonPersistentSlotCache<Geometry> geometries;
  FontCache fonts;  // SIF2 without the trailer, and the font bound to each font slot
  SlotCache<Bytes> sounds;
  CacheIndex cache_index;
  TextureSlots textures;
  UploadLog uploads;

  // Video streams, by texture slot.
  VideoStreams videos;

  // Simulated device state.
  DeviceState device;

  // Link, replay and diagnostics.
  std::atomic<bool> phone_connected{false};
  std::atomic<double> last_cmd_time{0.0};
  bool playback_mode = false;
  std::atomic<bool> is_seeking{false};  // while a replay seek rebuilds the scene
  ReplayTimeline replay_timeline;  // the animation clock's time base while a replay plays
  ParserDiagnostics _dbg;

  ChangeCount changes;  // before the lock, which moves it
  SceneLock lock{changes};

  // `cache_dir`: where the uploaded images and fonts are kept (cache_persistence.h).
  Scene(DebugLog& log, std::filesystem::path cache_dir);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Back to a freshly connected display; persistent caches and device settings stay.
  void reset();

  // One object, every object of a root, or everything for DRAW_OBJ_ID_ALL.
  void remove(uint16_t obj_id);
  // Binds an offscreen buffer to a texture slot, or unbinds it.
  void set_user_texture(int slot, int flags, int target, int w, int h);

  // Moves the animation clock to `target_ts` (seconds) and runs the frames due, at most
  // `max_ticks`; true when any frame changed a property.
  bool advance_to_time(double target_ts, int max_ticks = 300);
  // Moves the animation clock to `target_ts` as if the frames due had run with no animator:
  // counts them and runs none. For a clock that slept while there was nothing to animate.
  void skip_to_time(double target_ts);
  // One animation frame; true when any property changed.
  bool apply_animators();
  // Puts the animation clock on a replay's time, or back on the wall clock when it stops
  // playing. A time base that does not continue the last one is taken up at the next
  // advance without running the frames between the two.
  void follow_replay(const ReplayTimeline& timeline);

  // A drawing of the on-screen order for anomaly reports.
  std::string get_ascii_tree(const std::set<int>& highlight_ids = {},
                             std::string_view title = "SCENE TREE",
                             const std::map<int, std::string>& annotations = {},
                             const std::map<int, std::string>& animator_names = {}) const;

  void _register_stock_fonts();

 private:
  void _remove_single(uint16_t obj_id);
  void _remove_root(uint16_t root_id);
  void _remove_all();
};

}  // namespace ostrelws
