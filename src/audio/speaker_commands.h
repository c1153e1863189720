#pragma once
// The phone's speaker commands applied to a connection's SpeakerPlayer, with the speaker's
// volume and level shown in the scene.
#include "audio/speaker_player.h"
#include "parser/reply.h"
#include "scene/scene.h"

namespace ostrelws {

// ENABLE_DEVICE(SPEAKER): 1 starts at the value byte as volume, 2 only sets the volume,
// any other value stops.
void on_speaker_enable(SpeakerPlayer& speaker, Scene& scene, const EvEnableDevice& ev);

// UPLOAD_AUDIO: one LC3 frame to play; an empty one resets the stream.
void on_speaker_audio(SpeakerPlayer& speaker, Scene& scene, const EvSpeakerAudio& ev);

// PLAY_SOUND: the stop flag wins over repeat; otherwise the slot's cached sound plays.
// Takes the scene lock to copy the resource.
void on_play_sound(SpeakerPlayer& speaker, Scene& scene, const EvPlaySound& ev);

}  // namespace ostrelws
