/*
 * Looks up opcode names in two separate places, the local table and the link vocabulary, with one
 * shared fallback text for opcodes that neither knows.
 */
#include "recording/logger_opcodes.h"

#include <fmt/format.h>

#include <array>

#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

struct Entry {
  int opcode;
  LoggerOpcode op;
};

// Searched from the front, so the order of rows is free. The count must match the rows: with a
// larger count the spare entries would be zero-filled and opcode 0 would be found with an empty
// name.
constexpr std::array<Entry, 26> TABLE{{
    {1, {"SYSTEM_INFO", 3}},
    {3, {"ENABLE_DEVICE", 4}},
    {4, {"SET_SESSION_PARAM", 18}},
    {5, {"CAMERA_SNAP", 15}},
    {16, {"ADD_OBJECT", 6}},
    {17, {"REMOVE_OBJECT", 3}},
    {18, {"SET_COLOR", 7}},
    {19, {"SET_XY", 7}},
    {20, {"SET_PEN", 6}},
    {21, {"SET_POINTS", -1}},
    {22, {"SET_TEXT", -1}},
    {23, {"SET_TEXTURE", 13}},
    {24, {"UPDATE_ANIMATORS", -1}},
    {25, {"SET_RECT", 10}},
    {26, {"SET_RADIAL", 11}},
    {27, {"SET_GRAD", 12}},
    {28, {"SET_ANIMATOR", -1}},
    {29, {"SET_GEOMETRY", 7}},
    {30, {"SET_MATRIX", 32}},
    {31, {"SET_VEC", -1}},
    {32, {"UPLOAD_CACHE", -1}},
    {33, {"CACHE_ACTIVE", 6}},
    {34, {"ZLIB", -1}},
    {35, {"USER_TEXTURE", 8}},
    {36, {"UPLOAD_VIDEO", -1}},
    {37, {"HANDSHAKE", -1}},
}};

// Pads to two digits: opcode 2 gives "UNKNOWN_0x02".
std::string unknown_name(int opcode) { return fmt::format("UNKNOWN_0x{:02X}", opcode); }

}  // namespace

// The pointer refers to the static table, so it stays valid and must not be freed.
const LoggerOpcode* logger_opcode(int opcode) {
  for (const Entry& e : TABLE) {
    if (e.opcode == opcode) return &e.op;
  }
  return nullptr;
}

std::string logger_op_name(int opcode) {
  const LoggerOpcode* op = logger_opcode(opcode);
  return op ? std::string(op->name) : unknown_name(opcode);
}

std::string protocol_op_name(int opcode) {
  const auto it = OUT_OPCODE_NAMES.find(opcode);
  return it != OUT_OPCODE_NAMES.end() ? std::string(it->second) : unknown_name(opcode);
}

}  // namespace ostrelws
