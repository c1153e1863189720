#pragma once
// SET_ANIMATOR and UPDATE_ANIMATORS: the phone hands an object's frame-by-frame animation
// to the glasses once; neither command is acknowledged. Plus the debug report of suspicious
// animator traffic, written after a chunk has been processed.
#include "base/bytes.h"

namespace ostrelws {

class StreamParser;

void handle_set_animator(StreamParser& parser, ByteView command);
void handle_update_animators(StreamParser& parser, ByteView command);

// With LOG_ANIMATION_ISSUE: checks the chunk's new animators for creation times that drift
// apart and writes the anomaly report. Takes the scene lock itself.
void report_animation_anomalies(StreamParser& parser);

}  // namespace ostrelws
