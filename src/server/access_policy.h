#pragma once
// Who may reach the simulator: the request gate's policy from the command line, the
// environment, this computer's names and addresses and the access token.
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/link_config.h"
#include "http/request_gate.h"

namespace ostrelws {

class DebugLog;

// The cookie a browser on another computer keeps the token in, once it opened /?token=.
inline constexpr const char* TOKEN_COOKIE = "ostrel_sim_token";

// --allowed-host names and those of GLASSES_SIM_ALLOWED_HOSTS (separated by commas or
// blanks), lower case, a port or trailing dot dropped; a name that is not a host name
// throws std::invalid_argument naming it.
std::vector<std::string> allowed_host_names(const std::vector<std::string>& from_command_line, const char* env);

// This computer's own names: its host name and <hostname>.local, then the allowed ones. The
// gate's refusals are written to `log`.
http::GatePolicy make_gate_policy(std::vector<std::string> allowed_hosts, const LinkConfig& link, DebugLog& log);

}  // namespace ostrelws
