#pragma once
// Handlers of the device and session commands. Each gets one complete command.
#include <vector>

#include "base/bytes.h"
#include "protocol/packets.h"

namespace ostrelws {

class StreamParser;
class Scene;

// What the glasses hold, as CACHE_STATUS lists it: the calibration blob, the stock fonts,
// then every cached resource in upload order (the non-persistent slot excluded).
std::vector<CacheItem> cache_list(Scene& scene);

void handle_system_info(StreamParser& parser, ByteView command, bool send_ack);
void handle_enable_device(StreamParser& parser, ByteView command, bool send_ack);
void handle_set_session_param(StreamParser& parser, ByteView command, bool send_ack);
void handle_rtt(StreamParser& parser, ByteView command, bool send_ack);
void handle_ota_start(StreamParser& parser, ByteView command, bool send_ack);
void handle_camera_snap(StreamParser& parser, ByteView command, bool send_ack);
void handle_upload_audio(StreamParser& parser, ByteView command);
void handle_play_sound(StreamParser& parser, ByteView command);

}  // namespace ostrelws
