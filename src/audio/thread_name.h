#pragma once
// Names the calling thread for debuggers and `top -H` (cut to the 15 characters Linux keeps).
#include <string>

namespace ostrelws {

void set_thread_name(const std::string& name);

}  // namespace ostrelws
