#include "app/app_state.h"

// The replay parser is only forward-declared in the header; its owner is built and
// destroyed here, where the type is complete.
#include "parser/stream_parser.h"

namespace ostrelws {

AppState::AppState() = default;
AppState::~AppState() = default;

}  // namespace ostrelws
