/*
 * Moves cached images and fonts between a scene's in-memory slots and one file per slot in its
 * cache folder. Saving looks the slot up, builds the path with `cache_file` and hands the bytes to
 * `write_atomic`; loading lists and sorts the folder, reads each file and fills the slots and
 * `cache_index.crcs`. An image's CRC is taken from its own data, while a font's travels in a side
 * file. Saving throws on a failed write, whereas loading logs a bad file and goes on with the
 * next.
 */
#include "scene/cache_persistence.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/byte_readers.h"
#include "base/byte_writers.h"
#include "base/debug_log.h"
#include "scene/scene.h"

namespace ostrelws {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view IMAGE_PREFIX = "image_";
constexpr std::string_view FONT_PREFIX = "font_";
constexpr std::string_view DATA_SUFFIX = ".bin";
constexpr std::string_view CRC_SUFFIX = ".crc";
// Ties each file prefix to its cache type; listing and single-slot removal both walk this table.
constexpr std::array<std::pair<std::string_view, int>, 2> KINDS{{{IMAGE_PREFIX, CACHE_TYPE_IMAGE},
                                                                  {FONT_PREFIX, CACHE_TYPE_FONT}}};

// The upper bound is exclusive: the non-persistent slot itself is refused, and so are negative
// slots.
bool persistable(int slot) { return slot >= 0 && slot < CACHE_NON_PERSISTENT_SLOT; }

// Slot 5 with the image prefix and data suffix gives "image_5.bin" inside `dir`. Saving, CRC
// lookup and single-slot removal share this builder, and `slot_part` with `parse_slot` must be
// able to read its names back.
fs::path cache_file(const fs::path& dir, std::string_view prefix, int slot, std::string_view suffix) {
  return dir / fmt::format("{}{}{}", prefix, slot, suffix);
}

// Written beside the target and renamed over it, so no reader ever sees half a file. The
// temporary is created exclusively, so a link planted in its place is never followed.
void write_atomic(const fs::path& path, ByteView data) {
  // Same folder as the target, so the rename stays within one file system. The name ends in
  // ".bin.tmp" or ".crc.tmp", which `slot_part` does not match, so a leftover is never loaded.
  fs::path tmp = path;
  tmp += ".tmp";
  // Exclusive creation fails on an existing file, so a temporary left by an interrupted write has
  // to go first.
  fs::remove(tmp);
  std::FILE* f = std::fopen(tmp.c_str(), "wbx");
  if (!f) throw std::system_error(errno, std::generic_category(), "cannot create " + tmp.string());
  const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Buffered bytes may only reach the disk here, so a full disk can show up as a failed close
  // after a successful fwrite.
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    // The `ec` overload does not throw, so the write error below is the one the caller sees.
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw fs::filesystem_error("cannot replace", path, ec);
  }
}

void save_image(const Scene& scene, int slot) {
  const auto it = scene.images.slots.find(slot);
  // An empty slot writes nothing and leaves a file already on disk as it is.
  if (it == scene.images.slots.end() || !persistable(slot)) return;
  fs::create_directories(scene.cache_dir);
  write_atomic(cache_file(scene.cache_dir, IMAGE_PREFIX, slot, DATA_SUFFIX), it->second);
}

void save_font(const Scene& scene, int slot) {
  const auto it = scene.fonts.slots.find(slot);
  if (it == scene.fonts.slots.end() || !persistable(slot)) return;
  fs::create_directories(scene.cache_dir);
  write_atomic(cache_file(scene.cache_dir, FONT_PREFIX, slot, DATA_SUFFIX), it->second);
  // A side file left from an earlier font must not vouch for this one.
  const fs::path crc_path = cache_file(scene.cache_dir, FONT_PREFIX, slot, CRC_SUFFIX);
  // With no CRC known for the font, the side file is removed, and a later load brings the font
  // back without an index entry.
  if (const uint32_t* crc = scene.cache_index.crcs.find({CACHE_TYPE_FONT, slot})) {
    Bytes le;
    put_le(le, *crc, 4);
    write_atomic(crc_path, le);
  } else {
    fs::remove(crc_path);
  }
}

// Canonical decimal only ("5", not "05" or "+5"), so one slot has one file name.
int parse_slot(std::string_view text) {
  // Three digits at most keeps `stoi` from overflowing: "1000" is refused before any conversion.
  // "0" passes, since the leading-zero rule applies to longer texts only.
  const bool digits = !text.empty() && text.size() <= 3 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (text.size() > 1 && text[0] == '0')) {
    throw std::invalid_argument(fmt::format("'{}' is not a slot number", text));
  }
  const int slot = std::stoi(std::string(text));
  // The non-persistent slot is accepted here although saving never writes it; `load_cache` treats
  // it separately.
  if (slot > CACHE_NON_PERSISTENT_SLOT) throw std::invalid_argument(fmt::format("slot {} is out of range", slot));
  return slot;
}

Bytes read_file(const fs::path& path) {
  if (!fs::is_regular_file(path)) throw std::runtime_error("not a regular file");
  const auto size = fs::file_size(path);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > MAX_CACHE_FILE_BYTES) throw std::runtime_error(fmt::format("larger than {} bytes", MAX_CACHE_FILE_BYTES));
  std::ifstream in(path, std::ios::binary);
  Bytes data(static_cast<std::size_t>(size));
  // A file that shrank after its size was taken ends the read early and is reported as unreadable,
  // not returned half filled.
  if (!in || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
    throw std::runtime_error("cannot read");
  }
  return data;
}

// Logs the bare file name with the reason, as in "image_5.bin: cannot read".
void report_failure(DebugLog& log, const fs::path& path, const std::exception& e) {
  log(fmt::format("ERROR: Failed to load cache file {}: {}", path.filename().string(), e.what()));
}

struct CacheFile {
  int typ;
  int slot;
  fs::path path;
};

// The slot part of a name like "image_5.bin" for the prefix "image_"; nullopt for other names.
std::optional<std::string_view> slot_part(std::string_view name, std::string_view prefix) {
  // The length test comes first so that the unsigned subtraction below cannot wrap around.
  if (name.size() < prefix.size() + DATA_SUFFIX.size() || !name.starts_with(prefix) || !name.ends_with(DATA_SUFFIX)) {
    return std::nullopt;
  }
  // "image_12.bin" has 12 characters; less 6 for the prefix and 4 for the suffix leaves 2, "12".
  // "image_.bin" leaves an empty text, which `parse_slot` rejects.
  return name.substr(prefix.size(), name.size() - prefix.size() - DATA_SUFFIX.size());
}

// The image and font files of the folder, images first, each kind in slot order.
std::vector<CacheFile> list_cache_files(DebugLog& log, const fs::path& dir) {
  std::vector<CacheFile> files;
  std::error_code ec;
  // If the folder cannot be opened or a step fails, `ec` ends the loop and the files found so far
  // are kept.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    for (const auto& [prefix, typ] : KINDS) {
      const auto slot_text = slot_part(name, prefix);
      if (!slot_text) continue;
      try {
        files.push_back({typ, parse_slot(*slot_text), path});
      } catch (const std::exception& e) {
        report_failure(log, path, e);
      }
    }
  }
  // Directory order is unspecified. Slots compare as numbers, so image 2 comes before image 10,
  // though their names would sort the other way.
  std::sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) {
    return a.typ != b.typ ? a.typ < b.typ : a.slot < b.slot;
  });
  return files;
}

// The upload's CRC of a font, when its side file holds one.
std::optional<uint32_t> read_font_crc(DebugLog& log, const fs::path& dir, int slot) {
  const fs::path path = cache_file(dir, FONT_PREFIX, slot, CRC_SUFFIX);
  std::error_code ec;
  // A missing side file is normal and goes unreported, unlike one that is unreadable or has the
  // wrong size.
  if (!fs::exists(path, ec)) return std::nullopt;
  try {
    const Bytes le = read_file(path);
    if (le.size() != 4) throw std::runtime_error(fmt::format("{} bytes instead of 4", le.size()));
    // Least significant byte first, matching `put_le` in `save_font`: bytes 78 56 34 12 read as
    // 0x12345678.
    return _u32_le(le, 0);
  } catch (const std::exception& e) {
    report_failure(log, path, e);
    return std::nullopt;
  }
}

}  // namespace

// `save_cache` and `remove_cache_files` do not check this themselves, so a command handler must
// ask before calling them.
bool writes_cache_files(const Scene& scene, bool live_command) {
  return live_command && !scene.playback_mode && !scene.is_seeking;
}

void save_cache(const Scene& scene, std::optional<int> slot, std::optional<int> typ) {
  if (slot) {
    // An absent `typ` equals neither constant, so a slot given without a type writes nothing.
    if (typ == CACHE_TYPE_IMAGE) save_image(scene, *slot);
    if (typ == CACHE_TYPE_FONT) save_font(scene, *slot);
    return;
  }
  // Only writes: files of slots that no longer hold anything stay until `remove_cache_files`
  // deletes them.
  for (const auto& [image_slot, data] : scene.images.slots) save_image(scene, image_slot);
  for (const auto& [font_slot, data] : scene.fonts.slots) save_font(scene, font_slot);
}

void remove_cache_files(const Scene& scene, std::optional<int> slot) {
  const fs::path& dir = scene.cache_dir;
  std::error_code ec;
  if (slot) {
    // Failures end up in `ec` and are ignored, so one file that cannot be deleted does not keep
    // the others.
    for (const auto& [prefix, typ] : KINDS) fs::remove(cache_file(dir, prefix, *slot, DATA_SUFFIX), ec);
    fs::remove(cache_file(dir, FONT_PREFIX, *slot, CRC_SUFFIX), ec);
    return;
  }
  // A failed removal does not stop the loop, because `increment` sets `ec` anew before the
  // condition tests it.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The slot text is not parsed here, so "image_05.bin" is deleted too, although loading would
    // refuse it.
    const bool cached = slot_part(name, IMAGE_PREFIX) || slot_part(name, FONT_PREFIX);
    const bool font_crc = name.starts_with(FONT_PREFIX) && name.ends_with(CRC_SUFFIX);
    if (cached || font_crc) fs::remove(it->path(), ec);
  }
}

void load_cache(Scene& scene) {
  const fs::path& dir = scene.cache_dir;
  std::error_code ec;
  // Also returns when the path exists but is not a folder.
  if (!fs::is_directory(dir, ec)) return;

  int loaded_images = 0;
  int loaded_fonts = 0;
  for (const CacheFile& file : list_cache_files(scene.log, dir)) {
    Bytes data;
    try {
      data = read_file(file.path);
    } catch (const std::exception& e) {
      report_failure(scene.log, file.path, e);
      continue;
    }
    // The non-persistent slot's data is still loaded into memory, but its CRC never enters the
    // index.
    const bool persistent = file.slot != CACHE_NON_PERSISTENT_SLOT;
    if (file.typ == CACHE_TYPE_IMAGE) {
      // The CRC must be extracted before the next statement moves `data` away.
      if (persistent) scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_IMAGE, file.slot}, _extract_crc(data));
      scene.images.slots[file.slot] = std::move(data);
      ++loaded_images;
    } else {
      if (persistent) {
        const auto crc = read_font_crc(scene.log, dir, file.slot);
        // A font without a readable CRC is still loaded; it just adds no entry to the index.
        if (crc) scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_FONT, file.slot}, *crc);
      }
      scene.fonts.slots[file.slot] = std::move(data);
      ++loaded_fonts;
    }
  }
  if (loaded_images + loaded_fonts > 0) {
    scene.log(fmt::format("SCENE: Loaded {} images and {} fonts from {}", loaded_images, loaded_fonts, dir.string()));
  }
}

}  // namespace ostrelws
