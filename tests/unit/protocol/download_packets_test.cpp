/*
 * Checks how download_chunks splits a payload into packets with a 7-byte header: opcode, 16-bit
 * blob type, index word and size. The top bit of the index word marks the last packet, which
 * leaves 15 bits for the index itself.
 */
#include <numeric>
#include <string>

#include <gtest/gtest.h>

#include "base/byte_readers.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

// The values run from 0 to 255 and start over, so a lost or shifted piece usually shows when the
// pieces are joined again.
Bytes counting_payload(std::size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), uint8_t{0});
  return b;
}

TEST(DownloadChunks, IndexAndSizeFields) {
  struct Case {
    const char* name;
    std::size_t payload_len;
    int chunk_size;
    std::vector<int> idx_fields;
    std::vector<int> sizes;
  };
  // 10000 bytes split into 4096, 4096 and 1808, and the third packet's index 2 becomes 0x8002. A
  // payload that fills its chunk exactly gets no empty packet after it, and an empty payload gives
  // no packets at all.
  const Case cases[] = {
      {"three chunks", 10000, 4096, {0x0000, 0x0001, 0x8002}, {4096, 4096, 1808}},
      {"exactly one chunk", 4096, 4096, {0x8000}, {4096}},
      {"one byte over", 4097, 4096, {0x0000, 0x8001}, {4096, 1}},
      {"nothing to send", 0, 4096, {}, {}},
      {"tiny chunk size is raised to 64", 100, 1, {0x0000, 0x8001}, {64, 36}},
      {"negative chunk size is raised to 64", 64, -5, {0x8000}, {64}},
  };
  for (const auto& c : cases) {
    const Bytes payload = counting_payload(c.payload_len);
    const auto packets = download_chunks(IN_OPCODE_DOWNLOAD_CAM, payload, 0, c.chunk_size);
    ASSERT_EQ(packets.size(), c.idx_fields.size()) << c.name;
    Bytes joined;
    for (std::size_t k = 0; k < packets.size(); ++k) {
      const Bytes& p = packets[k];
      EXPECT_EQ(p[0], IN_OPCODE_DOWNLOAD_CAM) << c.name;
      EXPECT_EQ(_u16_le(p, 3), c.idx_fields[k]) << c.name << " packet " << k;
      EXPECT_EQ(_u16_le(p, 5), c.sizes[k]) << c.name << " packet " << k;
      EXPECT_EQ(p.size(), 7u + c.sizes[k]) << c.name << " packet " << k;
      joined.insert(joined.end(), p.begin() + 7, p.end());
    }
    EXPECT_EQ(joined, payload) << c.name;
  }
}

TEST(DownloadChunks, OneBytePayloadWithChunkSizeOne) {
  const auto packets = download_chunks(IN_OPCODE_DOWNLOAD_CAM, Bytes{0x00}, 0, 1);
  ASSERT_EQ(packets.size(), 1u);
  // The chunk limit is raised to 64, but the size field still gives the real payload length of 1.
  EXPECT_EQ(packets[0], (Bytes{0x0D, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00}));
}

TEST(DownloadChunks, CarriesOpcodeAndBlobType) {
  const auto packets = download_chunks(IN_OPCODE_DOWNLOAD_EYE, Bytes(3, 0xAA), 0x1ABCD);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0][0], IN_OPCODE_DOWNLOAD_EYE);
  // The blob type field is 16 bits wide, so 0x1ABCD is sent as 0xABCD.
  EXPECT_EQ(_u16_le(packets[0], 1), 0xABCD);
}

TEST(DownloadChunks, PacketIndexWrapsAt15Bits) {
  // The payload makes 32769 packets, one more than 15 bits can number.
  const Bytes payload((0x8000 + 1) * 64, 0x55);
  const auto packets = download_chunks(IN_OPCODE_DOWNLOAD_CAM, payload, 0, 64);
  ASSERT_EQ(packets.size(), 0x8001u);
  // The highest index, still without the last bit because one more packet follows.
  EXPECT_EQ(_u16_le(packets[0x7FFF], 3), 0x7FFF);
  EXPECT_EQ(_u16_le(packets[0x8000], 3), 0x8000);  // index 0 again, with the last bit
}

}  // namespace
}  // namespace ostrelws
