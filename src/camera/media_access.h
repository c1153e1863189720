#pragma once
// The host's permission for the camera and the microphone, asked once at start.
namespace ostrelws {

// On macOS the user is asked for camera, then microphone access, each waited for up to
// `timeout_s`. Other systems grant device access without a prompt: nothing is done.
void request_macos_media_access(double timeout_s = 20.0);

}  // namespace ostrelws
