/*
 * Translates the phone's speaker events into SpeakerPlayer calls; the enable and audio handlers
 * then copy the player's volume or level into the scene.
 */
#include "audio/speaker_commands.h"

#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

void on_speaker_enable(SpeakerPlayer& speaker, Scene& scene, const EvEnableDevice& ev) {
  if (ev.enable == 1) {
    speaker.start(ev.value);
  } else if (ev.enable == 2) {
    speaker.set_volume(ev.value);
  } else {
    speaker.stop();
  }
  // Read back from the player because it clamps: a value of 130 shows as 100.
  scene.device.speaker_volume = speaker.volume();
}

void on_speaker_audio(SpeakerPlayer& speaker, Scene& scene, const EvSpeakerAudio& ev) {
  if (ev.frame.empty()) {
    speaker.reset();
  } else {
    speaker.play(ev.frame);
  }
  // The playback thread meters frames later, so this level belongs to frames already played, not
  // to the one just queued.
  scene.device.speaker_level = speaker.level();
}

void on_play_sound(SpeakerPlayer& speaker, Scene& scene, const EvPlaySound& ev) {
  if (ev.flags & SOUND_FLAG_STOP) {
    speaker.stop_sound_slot(ev.slot);
    return;
  }
  std::optional<Bytes> resource;
  {
    std::lock_guard lock(scene.lock.for_reading);
    // Copied because the pointer is into the cache, which may change once the lock is released.
    if (const Bytes* sound = scene.sounds.find(ev.slot)) resource = *sound;
  }
  if (!resource) {
    scene.log(fmt::format("PLAY_SOUND slot={}: no cached sound resource for this slot (ignored)", ev.slot));
    return;
  }
  speaker.play_sound_resource(ev.slot, *resource, (ev.flags & SOUND_FLAG_REPEAT) != 0, ev.offset, ev.duration);
}

}  // namespace ostrelws
