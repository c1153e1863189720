#pragma once
// The HUD renderer's pictures from this server: text and textures from the functions
// behind /text and /texture, and the camera picture the dashboard shows behind the HUD.
#include <optional>

#include "codecs/rgba_image.h"
#include "render/render_sources.h"
#include "viewer/hud_memo.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {

struct AppState;
class Scene;
class VideoDecoders;

// Both read the scene under its lock when called; what they are handed must outlive them.
// Text pictures and static textures' decoded pictures are kept in `memo` between frames.
render::RenderSources hud_sources(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures, HudMemo& memo);

// A mirroring phone's forwarded camera picture while it sends them, else the simulated
// camera's last preview; none when there is neither or it does not decode.
std::optional<RgbaImage> camera_background(AppState& app);

}  // namespace ostrelws
