#pragma once
// The command interpreter of one phone connection (or of a replay): frames the phone's
// command byte stream across chunks of any size, inflates compressed blocks, hands every
// complete command to the recorder and to its handler, and queues replies for the link.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/command_log_sink.h"
#include "parser/fill_pkt_assembler.h"
#include "parser/reply.h"
#include "base/bytes.h"
#include "base/clock.h"
#include "scene/animator.h"

namespace ostrelws {

class DebugLog;
class Scene;
struct DrawObject;
class InflateStream;
class VideoDecoders;

// Bytes received but not yet consumed. Consuming advances a read position, so a drain of
// thousands of commands never shifts the buffer per command.
struct PendingBytes {
  Bytes data;
  size_t head = 0;

  ByteView view() const { return ByteView(data).subspan(head); }
  size_t size() const { return data.size() - head; }
  bool empty() const { return head == data.size(); }
  void append(ByteView bytes);
  void consume(size_t n) { head += n; }
  void compact();
  void clear() {
    data.clear();
    head = 0;
  }
};

struct ZlibStats {
  int blocks = 0;
  size_t comp = 0;
  size_t infl = 0;
  int animators = 0;
};

// One finding of the animation anomaly report; findings of one group share a scene drawing.
struct AnimationAnomaly {
  std::string group;
  std::string message;
  std::vector<uint16_t> object_ids;
  std::map<int, std::string> annotations;  // object id -> note
};

class StreamParser {
 public:
  // Inflated output of one compressed block is capped; more input is discarded.
  static constexpr size_t ZLIB_MAX_OUTPUT = 33554432;
  static constexpr int ZLIB_WINDOW_BITS = 14;
  // Compressed blocks inside compressed blocks are drained recursively; deeper nesting
  // than any phone produces is refused so a crafted stream cannot exhaust the stack.
  static constexpr int ZLIB_MAX_NESTING = 8;

  // `clock` stamps what the commands create (animators, uploads, the last command's time);
  // `video_decoders` decode the video slots' streams (none: the streams are kept, not
  // decoded). Both must outlive the parser.
  explicit StreamParser(Scene& scene, CommandLogSink* command_logger = nullptr, const Clock& clock = system_clock(),
                        VideoDecoders* video_decoders = nullptr);
  ~StreamParser();
  StreamParser(const StreamParser&) = delete;
  StreamParser& operator=(const StreamParser&) = delete;

  // One received chunk: takes the scene lock and processes everything complete.
  void feed(ByteView data);

  // One recorded command (hex text or bytes), or a run of them, with acknowledgements and
  // logging off. The caller holds the scene lock. An incomplete command at the end is dropped.
  bool replay_command(std::string_view hex_text);
  bool replay_command(ByteView data);
  bool replay_feed(std::string_view hex_text);
  bool replay_feed(ByteView data);

  // True while the commands of a compressed block are being handled.
  bool inside_zlib() const { return zlib_depth_ > 0; }

  // STATUS_ACK in the layout of the firmware generation the scene imitates.
  Bytes _ack(int opcode, int error, uint64_t misc) const;

  // Property commands change only objects that exist.
  DrawObject* _get_existing_obj_for_update(int obj_id, std::string_view op_name);

  const Clock& clock() const { return clock_; }
  VideoDecoders* video_decoders() const { return video_decoders_; }

  Scene& scene;
  DebugLog& log;  // the scene's
  PendingBytes buf;
  PendingBytes draw_stream_buf;
  FillPktAssembler fill;
  std::deque<Reply> replies;

  int _packet_count = 0;
  double _current_anchor_ts = 0.0;
  double _current_decode_ts = 0.0;
  int _current_pkt_id = 0;
  ZlibStats _packet_zlib_stats;
  int _zlib_block_animator_count = 0;
  // Gathered only while the animation anomaly report is switched on.
  std::vector<AnimationAnomaly> _packet_anomalies;
  std::vector<Animator> _current_packet_animators;
  int _ota_bytes = 0;
  int _ota_max = 0;
  bool _ota_fail_sent = false;

 private:
  void _clear_packet_statistics();
  void _drain(PendingBytes& buffer, bool send_ack, bool logging);
  void _process(ByteView command, bool send_ack);
  void _handle_zlib(ByteView command, bool send_ack);
  bool _replay(ByteView data, bool one_command);
  bool _replay_hex(std::string_view hex_text, bool one_command);

  CommandLogSink* command_logger_;
  const Clock& clock_;
  VideoDecoders* video_decoders_;
  std::unique_ptr<InflateStream> z_state;
  int zlib_depth_ = 0;  // compressed blocks being drained, one inside the other
};

}  // namespace ostrelws
