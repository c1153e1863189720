/*
 * Cuts the name first, because pthread_setname_np refuses a longer one outright.
 */
#include "audio/thread_name.h"

#include <pthread.h>

namespace ostrelws {

void set_thread_name(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

}  // namespace ostrelws
