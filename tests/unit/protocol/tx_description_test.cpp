/*
 * Checks the one-line text that decode_tx_bin gives for an outgoing packet. Most inputs come from
 * the real packet builders, so a layout change there shows up here too. Short or unnamed packets
 * are written by hand and must still give text, not an error.
 */
#include "protocol/tx_description.h"

#include <string>

#include <gtest/gtest.h>

#include "protocol/packets.h"
#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

// An ack is spelled out only in its 7-byte form; the 5-byte form just shows its length. For
// ENABLE_DEVICE, misc 0x010B is device 0x0B with the 0x100 bit meaning enabled. For CACHE_ACTIVE,
// 0x0285 is slot 5 in the low seven bits, 0x80 for activated and target 2 above it; 0xFF7F has
// 0x80 clear, so it reads as deactivated. Codes without a name fall back to a number, as in DEV_63
// or IN_OP_0x07. Download totals include the 7-byte header, so 10 payload bytes show as 17.
TEST(TxDescription, TextForms) {
  struct Case {
    Bytes packet;
    std::string text;
  };
  const Case cases[] = {
      {{}, "EMPTY"},
      {{0x01}, "TICK(invalid)"},
      {make_in_tick(261), "TICK(val=5)"},
      {make_in_status_ack(OUT_OPCODE_ZLIB, ERROR_OK, 3, 45), "STATUS_ACK(len=5)"},
      {make_in_status_ack(OUT_OPCODE_ZLIB, ERROR_OK, 3),
       "SUCCESS: RESPONSE for ZLIB: status=OK (0x00), misc=0x00000003"},
      {make_in_status_ack(OUT_OPCODE_UPLOAD_OTA_V2, ERROR_OTA_SIG, 0xDEADBEEF),
       "FAILURE: RESPONSE for UPLOAD_OTA: status=OTA_SIG (0xF0), misc=0xDEADBEEF"},
      {make_in_status_ack(0x99, 0xAA), "FAILURE: RESPONSE for 0x99: status=0xAA (0xAA), misc=0x00000000"},
      {make_in_status_ack(OUT_OPCODE_ENABLE_DEVICE, ERROR_OK, 0x0100 | DEV_TYPE_CAMERA),
       "SUCCESS: RESPONSE for ENABLE_DEVICE: status=OK (0x00), misc=0x0000010B -> CAMERA is now ENABLED"},
      {make_in_status_ack(OUT_OPCODE_ENABLE_DEVICE, ERROR_BAD_PARAM, 0x3F),
       "FAILURE: RESPONSE for ENABLE_DEVICE: status=BAD_PARAM (0x01), misc=0x0000003F -> DEV_63 is now DISABLED"},
      {make_in_status_ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x0385),
       "SUCCESS: RESPONSE for UPLOAD_CACHE: status=OK (0x00), misc=0x00000385 -> Cache UPLOAD OK (slot=5 type=IMAGE "
       "part=7)"},
      {make_in_status_ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_CRC_ERROR, 0x0902),
       "FAILURE: RESPONSE for UPLOAD_CACHE: status=CRC_ERROR (0xC1), misc=0x00000902 -> Cache UPLOAD OK (slot=2 "
       "type=typ_9 part=18)"},
      {make_in_status_ack(OUT_OPCODE_CACHE_ACTIVE, ERROR_OK, 0x0285),
       "SUCCESS: RESPONSE for CACHE_ACTIVE: status=OK (0x00), misc=0x00000285 -> Cache ACTIVATED (slot=5 -> "
       "target=2)"},
      {make_in_status_ack(OUT_OPCODE_CACHE_ACTIVE, ERROR_OK, 0xFF7F),
       "SUCCESS: RESPONSE for CACHE_ACTIVE: status=OK (0x00), misc=0x0000FF7F -> Cache DEACTIVATED (slot=127 -> "
       "target=63)"},
      {make_in_system_status(), "SYSTEM_STATUS(len=52)"},
      {{0x05, 0x00, 0x03}, "CACHE_STATUS(invalid)"},
      {make_in_cache_status({{1, CACHE_TYPE_FONT, 0}, {2, CACHE_TYPE_FONT, 0}}), "CACHE_STATUS(items=2)"},
      {download_chunks(IN_OPCODE_DOWNLOAD_CAM, Bytes(10, 0))[0], "DOWNLOAD_CAM(total=17)"},
      {make_in_download_blob(1, Bytes(3, 0)), "DOWNLOAD_BLOB(total=10)"},
      {download_chunks(IN_OPCODE_DOWNLOAD_EYE, Bytes(2, 0))[0], "DOWNLOAD_EYE(len=9)"},
      {make_in_system_power({}), "SYSTEM_POWER(len=15)"},
      {{0x0C, 0x01, 0xAB}, "DOWNLOAD_MIC(len=3)"},
      {{0x09, 0x01, 0xAB}, "IN_OP_0x09(len=3)"},
      {Bytes(19, 0x07), "IN_OP_0x07(len=19)"},
      {{0xC8}, "IN_OP_0xC8(len=1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_tx_bin(c.packet), c.text);
}

}  // namespace
}  // namespace ostrelws
