#include "camera/media_access.h"

namespace ostrelws {

// This build targets Linux, where webcams and microphones need no prompt.
void request_macos_media_access(double) {}

}  // namespace ostrelws
