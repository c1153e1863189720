#pragma once
// Uploaded images and fonts survive restarts as files in the scene's cache folder ("cache"
// in the data folder): "image_{slot}.bin" (payload with its CRC trailer) and
// "font_{slot}.bin" (SIF2 without it) beside "font_{slot}.crc" (the upload's CRC, 4 bytes
// little-endian), so the handshake after a restart reports what the phone uploaded.
#include <cstddef>
#include <optional>

namespace ostrelws {

class Scene;

// The cache folder's name inside the data folder.
inline constexpr const char* CACHE_DIR = "cache";
// No upload can be larger (the transfer cap), so a bigger file is not ours.
inline constexpr std::size_t MAX_CACHE_FILE_BYTES = 16u << 20;

// Whether a command's effect on the cache reaches the files: only a live command (one that
// is answered), outside replay playback and seeks. A replay mirrors the glasses' cache in
// memory and leaves the files, which belong to the live sessions, as they are.
bool writes_cache_files(const Scene& scene, bool live_command);

// With a slot: writes that slot's image (typ 3) or font (typ 4) when it holds one; other
// types write nothing. Without a slot: every cached image and font. The non-persistent
// slot is never written. Each file is replaced atomically. Throws when a write fails.
void save_cache(const Scene& scene, std::optional<int> slot = std::nullopt, std::optional<int> typ = std::nullopt);

// Deletes the files of one slot (image, font and the font's CRC), or of every slot; other
// files of the folder stay. Missing files are skipped.
void remove_cache_files(const Scene& scene, std::optional<int> slot = std::nullopt);

// Reads the folder into the caches (not the bindings); a missing folder loads nothing.
// Files that cannot be read or whose slot is not a slot number are reported and skipped.
void load_cache(Scene& scene);

}  // namespace ostrelws
