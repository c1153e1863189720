#pragma once
// The phone's AUTH text frame: "AUTH <token>", "AUTH:<token>" or a JSON object with
// "type": "auth" and the token in "token".
#include <string>
#include <string_view>

namespace ostrelws {

bool is_auth_frame(std::string_view text);

// The token the frame carries; empty when there is none.
std::string auth_frame_token(std::string_view text);

}  // namespace ostrelws
