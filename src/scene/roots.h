#pragma once
// The five roots of the draw order: the screen and four offscreen buffers.
#include <array>
#include <cstdint>

#include "protocol/vocabulary.h"

namespace ostrelws {

inline constexpr std::array<uint16_t, 4> OFFSCREEN_ROOT_IDS{
    DRAW_OBJ_ID_ROOT_OFFSCREEN_0, DRAW_OBJ_ID_ROOT_OFFSCREEN_1, DRAW_OBJ_ID_ROOT_OFFSCREEN_2,
    DRAW_OBJ_ID_ROOT_OFFSCREEN_3};

constexpr bool is_offscreen_root(int id) {
  return id >= DRAW_OBJ_ID_ROOT_OFFSCREEN_0 && id <= DRAW_OBJ_ID_ROOT_OFFSCREEN_3;
}

constexpr bool is_root(int id) { return id == DRAW_OBJ_ID_ROOT_SCREEN || is_offscreen_root(id); }

}  // namespace ostrelws
