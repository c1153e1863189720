/*
 * Pushes chunks into a FillPktAssembler and checks when it hands back a joined payload. The first
 * two arguments identify a transfer, so different ones can interleave. The index restarts a
 * transfer at 0, and its top bit marks the last chunk; until then push returns an empty optional.
 */
#include "parser/fill_pkt_assembler.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

constexpr int LAST = 0x8000;

TEST(FillPktAssembler, JoinsChunksAndForgetsTheTransfer) {
  FillPktAssembler a;
  EXPECT_FALSE(a.push(32, 0x0305, 0, Bytes{1, 2}));
  EXPECT_FALSE(a.push(32, 0x0305, 1, Bytes{3}));
  const auto payload = a.push(32, 0x0305, 2 | LAST, Bytes{4, 5});
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(a.pending_transfers(), 0u);
  EXPECT_EQ(a.pending_bytes(), 0u);
}

TEST(FillPktAssembler, IndexZeroRestartsAndKeysInterleave) {
  FillPktAssembler a;
  a.push(32, 0x0305, 0, Bytes{1});
  a.push(32, 0x0305, 1, Bytes{2});
  a.push(32, 0x0405, 0, Bytes{9});    // another type to the same slot runs beside it
  a.push(32, 0x0305, 0, Bytes{7});    // interrupted: the first transfer is discarded
  EXPECT_EQ(*a.push(32, 0x0305, 1 | LAST, Bytes{8}), (Bytes{7, 8}));
  EXPECT_EQ(*a.push(32, 0x0405, 1 | LAST, Bytes{10}), (Bytes{9, 10}));
}

TEST(FillPktAssembler, JoinedMidwayAndSingleChunk) {
  FillPktAssembler a;
  // A transfer may begin at an index other than 0; the payload then holds just the chunks that
  // were seen.
  EXPECT_FALSE(a.push(35, 3, 5, Bytes{1}));
  EXPECT_EQ(*a.push(35, 3, 6 | LAST, Bytes{2}), (Bytes{1, 2}));
  EXPECT_EQ(*a.push(2, 0, 0 | LAST, Bytes{3}), (Bytes{3}));
}

TEST(FillPktAssembler, OversizedTransferCompletesEmptyAndFreesItsBytes) {
  FillPktAssembler a;
  const Bytes chunk(65535, 0x5A);
  size_t sent = 0;
  int index = 0;
  // The push that passes the cap frees everything gathered so far, which is why pending_bytes
  // stays within the limit on each round.
  while (sent <= FillPktAssembler::MAX_TRANSFER_BYTES) {
    a.push(32, 0x0301, index++, chunk);
    sent += chunk.size();
    EXPECT_LE(a.pending_bytes(), FillPktAssembler::MAX_TRANSFER_BYTES);
  }
  EXPECT_EQ(a.pending_bytes(), 0u);
  const auto payload = a.push(32, 0x0301, index | LAST, chunk);
  // The result is present but empty, so a caller can tell a refused transfer from one still
  // waiting for chunks.
  ASSERT_TRUE(payload);
  EXPECT_TRUE(payload->empty());
  // A fresh transfer on the same key works again.
  EXPECT_EQ(*a.push(32, 0x0301, 0 | LAST, Bytes{1, 2, 3, 4}), (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace ostrelws
