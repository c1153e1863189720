#pragma once
// A scene and the parser that feeds it, with a shortcut to place one object.
#include <cstdint>

#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws::test {

// The object the command tables address.
inline constexpr uint16_t ID = 5;

struct Glasses {
  test::TestScene scene;
  StreamParser parser{scene};

  DrawObject& add(int type, uint16_t id = ID, uint16_t after = DRAW_OBJ_ID_INVALID) {
    parser.feed(phone::add_object(type, id, after));
    return scene.tree.objects.at(id);
  }
};

}  // namespace ostrelws::test
