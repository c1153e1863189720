#pragma once
// The side panels of the dashboard: asset caches, uploads, video slots and animators.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "codecs/video_decoders.h"
#include "scene/animator.h"
#include "viewer/snapshot_copy.h"
#include "viewer/snapshot_json.h"

namespace ostrelws {

inline constexpr std::size_t UPLOAD_PANEL_MAX = 20;

struct PanelLists {
  SnapshotJson images;
  SnapshotJson fonts;
  SnapshotJson uploads;
};

PanelLists build_panels(const PanelCopy& panels);

// Per video slot: pictures received and decoded, the decoded frame rate and size.
SnapshotJson videos_list(const std::map<int, VideoSlotStats>& videos);

SnapshotJson animators_list(const std::vector<std::pair<uint16_t, Animator>>& animators);

}  // namespace ostrelws
