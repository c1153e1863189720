/*
 * Sends commands that bind a cache slot to a target, or release it, and checks both the
 * acknowledgement and the scene. Most tests go through upload(), which fills a slot, and then
 * send(), which activates it and returns the single reply. Images end up in textures, fonts in the
 * active fonts, geometry on a mesh object and sounds in another sound slot. A type of 0 leaves the
 * parser to infer the type from what the slot holds. The non-persistent slot may also be bound
 * before its data arrives; the target then waits for an upload.
 */
#include "parser/cache_active.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_cwd.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "base/byte_writers.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using phone::fill_chunk;

// The last four bytes of an uploaded payload are its checksum. Images are stored and bound with
// them, so the tests compare against the whole array, while fonts lose them.
const Bytes PNG = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 7, 7, 0x44, 0x33, 0x22, 0x11};
const Bytes JPEG = {0xFF, 0xD8, 0xFF, 0xE0, 9, 0x44, 0x33, 0x22, 0x11};
constexpr int ON = 1;
constexpr int OFF = 0;

// Six bytes: opcode, slot, type, flags, and the target as a 16-bit little-endian number.
Bytes cache_active(int slot, int typ, int flags, int target) {
  Bytes b{OUT_OPCODE_CACHE_ACTIVE, static_cast<uint8_t>(slot), static_cast<uint8_t>(typ), static_cast<uint8_t>(flags)};
  put_le(b, static_cast<unsigned>(target), 2);
  return b;
}

// misc packs the request: type in the top byte, target in the middle 16 bits, and in the low byte
// the slot with 0x80 added when activating. Type 3, target 2 and slot 5 give 0x03000285; the same
// deactivation gives 0x03000205.
Bytes ack(int error, uint64_t misc, int fw = 47) {
  return make_in_status_ack(OUT_OPCODE_CACHE_ACTIVE, error, misc, fw);
}

// A triangle (0,0,0) (1,0,0) (0,1,0) with indices 0 1 2, as the phone caches it.
Bytes triangle_blob() {
  Bytes b;
  // Vertex count, then index count. Nine floats, three 16-bit indices and four closing bytes
  // follow, 50 bytes in all.
  put_le(b, 3, 2);
  put_le(b, 3, 2);
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) put_f32_le(b, f);
  for (unsigned i : {0u, 1u, 2u}) put_le(b, i, 2);
  put_le(b, 0xAABBCCDD, 4);
  return b;
}

// The temporary working directory comes first, so it is entered before the scene and parser exist
// and left after they are gone. Image and font uploads write below it.
struct CacheActive : ::testing::Test {
  test::TempCwd cwd;
  test::TestScene scene;
  StreamParser parser{scene};

  // Sends the payload as a single chunk that is both first and last. Its own acknowledgement is
  // thrown away, because send() expects to find exactly one reply.
  void upload(int slot, int typ, const Bytes& payload) {
    parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, (typ << 8) | slot, 0, true, payload, true));
    parser.replies.clear();
  }
  Bytes send(int slot, int typ, int flags, int target) {
    parser.feed(cache_active(slot, typ, flags, target));
    EXPECT_EQ(parser.replies.size(), 1u);
    Bytes reply = std::get<Bytes>(parser.replies.front());
    parser.replies.clear();
    return reply;
  }
  // Geometry binds to an object that already exists, so a test must call this before activating.
  DrawObject& mesh(uint16_t id) {
    DrawObject& obj = scene.tree.ensure_obj(id);
    obj.obj_type = OBJ_TYPE_MESH_3D;
    return obj;
  }
};

TEST_F(CacheActive, ImageInferredAndBoundWithItsDigestAndMime) {
  struct Case {
    const char* name;
    Bytes image;
    const char* mime;
  };
  for (const auto& c : std::vector<Case>{{"png", PNG, "image/png"}, {"jpeg", JPEG, "image/jpeg"},
                                         {"other", {1, 2, 3, 4, 5}, "application/octet-stream"}}) {
    SCOPED_TRACE(c.name);
    // All three are uploaded as images, even the one with no known signature. The slot's store
    // therefore decides the inferred type, and the bytes decide just the mime type.
    upload(5, CACHE_TYPE_IMAGE, c.image);
    EXPECT_EQ(send(5, 0, ON, 2), ack(ERROR_OK, 0x03000285));
    const TexturePicture& bound = scene.textures.at(2).picture.value();
    EXPECT_EQ(bound.bytes, c.image);
    // The digest covers the whole payload, closing bytes included.
    EXPECT_EQ(std::make_pair(bound.digest, bound.mime), std::make_pair(_short_digest(c.image), std::string(c.mime)));
  }
}

TEST_F(CacheActive, EmptySlotsAnswerByType) {
  struct Case {
    const char* name;
    int typ;
    Bytes reply;
  };
  // A named type whose slot is empty is refused. Type 0 and calibration data have nothing to bind
  // here and are acknowledged as successful.
  const std::vector<Case> cases = {
      {"image", CACHE_TYPE_IMAGE, ack(ERROR_ACTION_FAILED, 0x03000285)},
      {"font", CACHE_TYPE_FONT, ack(ERROR_ACTION_FAILED, 0x04000285)},
      {"geometry", CACHE_TYPE_GEOMETRY, ack(ERROR_ACTION_FAILED, 0x05000285)},
      {"sound", CACHE_TYPE_SOUND, ack(ERROR_ACTION_FAILED, 0x06000285)},
      {"no type and nothing to infer it from", 0, ack(ERROR_OK, 0x00000285)},
      {"calibration", CACHE_TYPE_CALIB_BLOB, ack(ERROR_OK, 0x01000285)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send(5, c.typ, ON, 2), c.reply);
  }
  EXPECT_TRUE(scene.textures.empty());
  EXPECT_FALSE(scene.fonts.active.contains(2));
  EXPECT_FALSE(scene.sounds.slots.contains(2));
  // Every activation is remembered, also the refused ones.
  EXPECT_EQ(scene.cache_index.activations.at(5), (std::vector<int>{2, 2, 2, 2, 2, 2}));
}

TEST_F(CacheActive, NonPersistentImageBoundBeforeAndAfterItsData) {
  // Asked for twice on purpose: target 4 is queued twice, and each upload below uses up one entry.
  EXPECT_EQ(send(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_IMAGE, ON, 4), ack(ERROR_OK, 0x030004FF));
  EXPECT_EQ(send(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_IMAGE, ON, 4), ack(ERROR_OK, 0x030004FF));
  EXPECT_FALSE(scene.textures.picture(4));

  upload(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_IMAGE, PNG);
  EXPECT_EQ(scene.textures.at(4).picture.value().bytes, PNG);
  EXPECT_EQ(scene.images.waiting, std::vector<int>{4});  // waits for the next upload
  // The upload's progress record moves with the image, from the non-persistent slot to the target
  // it was bound to.
  const UploadProgress& moved = scene.uploads.at(CACHE_TYPE_IMAGE, 4);
  EXPECT_EQ(moved.slot, 4);
  EXPECT_TRUE(moved.is_done);
  EXPECT_EQ(scene.uploads.find(CACHE_TYPE_IMAGE, CACHE_NON_PERSISTENT_SLOT), nullptr);
  // An image in the non-persistent slot is not written to disk, so not even the folder is created.
  EXPECT_FALSE(std::filesystem::exists("cache"));

  upload(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_IMAGE, JPEG);
  EXPECT_EQ(scene.textures.at(4).picture.value().bytes, JPEG);
  EXPECT_TRUE(scene.images.waiting.empty());

  // With its data present, the slot binds at once.
  EXPECT_EQ(send(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_IMAGE, ON, 8), ack(ERROR_OK, 0x030008FF));
  EXPECT_EQ(scene.textures.at(8).picture.value().bytes, JPEG);
}

TEST_F(CacheActive, DeactivationKeepsTextureAndFontBindings) {
  upload(5, CACHE_TYPE_IMAGE, PNG);
  upload(6, CACHE_TYPE_FONT, Bytes{'S', 'I', 'F', '2', 1, 2, 3, 4, 9, 9, 9, 9});
  send(5, CACHE_TYPE_IMAGE, ON, 2);
  send(6, CACHE_TYPE_FONT, ON, 3);
  // Progress records planted at the target slots: one as image, one with the type left at its
  // default of 0, one as font. Deactivation must remove all three while the bindings stay.
  scene.uploads.put({.typ = CACHE_TYPE_IMAGE, .slot = 2});
  scene.uploads.put({.slot = 2});
  scene.uploads.put({.typ = CACHE_TYPE_FONT, .slot = 3});

  EXPECT_EQ(send(5, CACHE_TYPE_IMAGE, OFF, 2), ack(ERROR_OK, 0x03000205));
  // The type is inferred for deactivation too: 0 was sent, and the reply names type 4, font.
  EXPECT_EQ(send(6, 0, OFF, 3), ack(ERROR_OK, 0x04000306));
  EXPECT_EQ(scene.textures.at(2).picture.value().bytes, PNG);
  EXPECT_EQ(scene.fonts.active.at(3), (Bytes{'S', 'I', 'F', '2', 1, 2, 3, 4}));
  EXPECT_EQ(scene.uploads.find(CACHE_TYPE_IMAGE, 2), nullptr);
  EXPECT_EQ(scene.uploads.find(0, 2), nullptr);
  EXPECT_EQ(scene.uploads.find(CACHE_TYPE_FONT, 3), nullptr);
  // Just the activation is remembered; the deactivation adds no second entry.
  EXPECT_EQ(scene.cache_index.activations.at(5), std::vector<int>{2});
}

TEST_F(CacheActive, GeometryGoesOntoTheMeshAndComesOffAgain) {
  mesh(40);
  upload(3, CACHE_TYPE_GEOMETRY, triangle_blob());
  EXPECT_EQ(send(3, CACHE_TYPE_GEOMETRY, ON, 40), ack(ERROR_OK, 0x05002883));
  const DrawObject& obj = scene.tree.objects.at(40);
  EXPECT_EQ(obj.vertices3d, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(obj.indices3d, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_FALSE(obj.uvs3d);
  // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), which is the normal of the one
  // face.
  EXPECT_EQ(obj.mesh_face_normals, (std::vector<double>{0, 0, 1}));

  EXPECT_EQ(send(3, CACHE_TYPE_GEOMETRY, OFF, 40), ack(ERROR_OK, 0x05002803));
  EXPECT_FALSE(obj.vertices3d);
  EXPECT_FALSE(obj.indices3d);
  EXPECT_FALSE(obj.mesh_face_normals);

  // A missing object is not the phone's problem: success, nothing created.
  EXPECT_EQ(send(3, CACHE_TYPE_GEOMETRY, ON, 41), ack(ERROR_OK, 0x05002983));
  EXPECT_FALSE(scene.tree.objects.contains(41));
  // Geometry is never inferred from what a slot holds.
  EXPECT_EQ(send(3, 0, ON, 40), ack(ERROR_OK, 0x00002883));
  EXPECT_FALSE(obj.vertices3d);
}

TEST_F(CacheActive, GeometryWithoutIndicesGetsNoNormals) {
  DrawObject& obj = mesh(40);
  // A leftover normal from an earlier mesh. It would not fit the new points, so binding must clear
  // it.
  obj.mesh_face_normals = std::vector<double>{1, 2, 3};
  Bytes points;
  // One vertex and no indices. The object must then have no index list at all, not an empty one.
  put_le(points, 1, 2);
  put_le(points, 0, 2);
  for (float f : {1.f, 2.f, 3.f}) put_f32_le(points, f);
  put_le(points, 0, 4);
  upload(4, CACHE_TYPE_GEOMETRY, points);
  send(4, CACHE_TYPE_GEOMETRY, ON, 40);
  EXPECT_EQ(obj.vertices3d, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(obj.indices3d);
  EXPECT_FALSE(obj.mesh_face_normals);
}

TEST_F(CacheActive, NonPersistentGeometryWaitsForItsUpload) {
  mesh(40);
  EXPECT_EQ(send(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_GEOMETRY, ON, 40), ack(ERROR_OK, 0x050028FF));
  // No object 77 exists, but the request is still acknowledged and queued behind 40.
  EXPECT_EQ(send(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_GEOMETRY, ON, 77), ack(ERROR_OK, 0x05004DFF));
  upload(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_GEOMETRY, triangle_blob());
  EXPECT_EQ(scene.tree.objects.at(40).mesh_face_normals, (std::vector<double>{0, 0, 1}));
  // The second target is the next upload's, and a missing object is skipped.
  upload(CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_GEOMETRY, triangle_blob());
  // The entry for 77 is used up although there was nothing to bind it to; otherwise it would take
  // a later upload.
  EXPECT_TRUE(scene.geometries.waiting.empty());
  EXPECT_FALSE(scene.tree.objects.contains(77));
}

TEST_F(CacheActive, FontWinsOverImage) {
  upload(9, CACHE_TYPE_IMAGE, PNG);
  upload(9, CACHE_TYPE_FONT, Bytes{'S', 'I', 'F', '2', 5, 0, 0, 0, 0});
  // Slot 9 now holds an image and a font, and with type 0 the font is chosen: the reply carries
  // type 4.
  EXPECT_EQ(send(9, 0, ON, 3), ack(ERROR_OK, 0x04000389));
  EXPECT_EQ(scene.fonts.active.at(3), (Bytes{'S', 'I', 'F', '2', 5}));
  EXPECT_FALSE(scene.textures.picture(3));
}

TEST_F(CacheActive, SoundIsCopiedToTheSlotPlaySoundUses) {
  const Bytes sound = {1, 2, 3, 4, 5, 6};
  upload(2, CACHE_TYPE_SOUND, sound);
  EXPECT_EQ(send(2, 0, ON, 9), ack(ERROR_OK, 0x06000982));
  EXPECT_EQ(scene.sounds.slots.at(9), sound);
  // The source slot keeps its sound. Both hold the full payload, closing bytes included.
  EXPECT_EQ(scene.sounds.slots.at(2), sound);
}

TEST_F(CacheActive, OlderAcknowledgementCarriesTheLowSixteenBits) {
  scene.device.report_fw_version = {45, 0, 0, 0};
  upload(5, CACHE_TYPE_IMAGE, PNG);
  // Firmware 45 gets 0x03000285 cut down to 0x0285: target and slot remain, the type is lost.
  EXPECT_EQ(send(5, 0, ON, 2), ack(ERROR_OK, 0x0285, 45));
}

}  // namespace
}  // namespace ostrelws
