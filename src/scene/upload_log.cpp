/*
 * Follows each upload from its first chunk to completion in a map keyed by type and slot. Chunks
 * add to a record, and completion or binding to a texture slot files it under a new key. Key and
 * record fields must change together, so a move copies the record, erases the old entry and stores
 * the copy.
 */
#include "scene/upload_log.h"

#include "base/util.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

void UploadLog::chunk(int typ, int slot, int filled, bool first, bool last, double now) {
  auto it = records_.find({typ, slot});
  // Chunks of 1000 and 500 bytes count as 1500; if the second was the last, the next chunk starts
  // again from zero even without the first flag.
  if (first || it == records_.end() || it->second.is_done) {
    const UploadProgress fresh{.typ = typ, .slot = slot, .started_at = now, .updated_at = now};
    it = records_.insert_or_assign({typ, slot}, fresh).first;
  }
  UploadProgress& record = it->second;
  record.bytes_received = saturating_add(record.bytes_received, filled);
  record.updated_at = now;
  if (last) record.is_done = true;
}

void UploadLog::finish(int typ, int slot, std::size_t total, double now) {
  auto it = records_.find({typ, slot});
  // A record already under its type wins over one still under type 0.
  if (it == records_.end()) it = records_.find({0, slot});
  if (it == records_.end()) return;
  // Copied before the erase, which invalidates the iterator.
  UploadProgress record = it->second;
  records_.erase(it);
  record.typ = typ;
  record.total_bytes = static_cast<int>(total);
  record.is_done = true;
  record.updated_at = now;
  records_[{typ, slot}] = record;
}

void UploadLog::move_np_image(int texture_slot) {
  for (int typ : {CACHE_TYPE_IMAGE, 0}) {
    const auto it = records_.find({typ, CACHE_NON_PERSISTENT_SLOT});
    if (it == records_.end()) continue;
    UploadProgress record = it->second;
    records_.erase(it);
    record.typ = CACHE_TYPE_IMAGE;
    record.slot = texture_slot;
    // Replaces whatever record the texture slot had.
    records_[{CACHE_TYPE_IMAGE, texture_slot}] = record;
    return;
  }
}

void UploadLog::forget(int slot, std::initializer_list<int> types) {
  for (int typ : types) records_.erase({typ, slot});
}

const UploadProgress* UploadLog::find(int typ, int slot) const {
  const auto it = records_.find({typ, slot});
  return it == records_.end() ? nullptr : &it->second;
}

}  // namespace ostrelws
