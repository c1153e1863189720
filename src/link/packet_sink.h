#pragma once
// What device code needs of a phone connection: sending packets through the connection's
// send lock and pacer, alone or as a chunked DOWNLOAD transfer.
#include <boost/asio/awaitable.hpp>

#include "base/bytes.h"

namespace ostrelws::link {

class PacketSink {
 public:
  virtual ~PacketSink() = default;

  // One whole packet; false when the connection is gone (it is then marked dead).
  virtual boost::asio::awaitable<bool> send_packet(Bytes packet) = 0;

  // A large payload as DOWNLOAD chunks; the send lock is taken per chunk so that ticks and
  // other packets of the connection go out between chunks. False when the connection died.
  virtual boost::asio::awaitable<bool> send_download_chunked(int opcode, Bytes payload, int blob_type_u16 = 0,
                                                             int chunk_size = 4096) = 0;
};

}  // namespace ostrelws::link
