/*
 * Pins down two readings of the same command bytes: the one-line English description and the JSON
 * fields pulled out for a viewer. Both tests run a table of commands, built by the phone helpers
 * or spelled out byte by byte where a malformed or unusual packet is needed, through one function
 * and compare the result with the expected text. The tables agree on ids and values but not on
 * length, since a description shortens long text while the fields keep it whole.
 */
#include "recording/command_description.h"

#include <gtest/gtest.h>

#include "phone_commands.h"
#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

using namespace phone;

// SET_VEC as the describer reads it: fixed-point x and y right after the kind byte.
Bytes vec_fixed(uint8_t kind, double x, double y, size_t length) {
  // Opcode, object id 5 in little-endian order, then the kind, so the two coordinates start at
  // offset 4.
  Bytes b{OUT_OPCODE_SET_OBJECT_VEC, 5, 0, kind};
  for (double v : {x, y}) {
    // The unsigned cast keeps the two's-complement bits of a negative coordinate, so its low and
    // high byte can be split off like those of a positive one.
    const uint16_t raw = static_cast<uint16_t>(fx(v));
    b.push_back(raw & 0xFF);
    b.push_back(raw >> 8);
  }
  // Header and coordinates fill 8 bytes. A length of 16 adds zero padding up to a full packet, and
  // 8 adds nothing; a smaller length would cut the coordinates off.
  b.resize(length, 0);
  return b;
}

struct DescriptionCase {
  const char* label;
  Bytes command;
  const char* text;
};

// Beside the normal forms, the rows fix what happens on odd input. A text length of 10 with two
// bytes left gives 'hi', an invalid byte becomes U+FFFD, and a packet too short for its fields
// falls back to its name. An animator with the small flag but no values is described as a link.
// The zlib length counts the 4 header bytes, so 3 payload bytes show as 7. The literal "\xBD" "b'"
// is split because a hex escape would otherwise swallow the b.
TEST(CommandDescription, DescribesEachCommandFamily) {
  // 36 characters: the 26 letters and the digits 0123 make up the 30 that are kept, and "..."
  // follows them.
  const std::string long_text = "abcdefghijklmnopqrstuvwxyz0123456789";
  const DescriptionCase cases[] = {
      {"add", add_object(OBJ_TYPE_RECT, 7, 3), "Add object id=7 type=RECT after=3"},
      {"add, unnamed type", add_object(2, 7, 0), "Add object id=7 type=typ_2 after=0"},
      {"remove", remove_object(513), "Remove object id=513"},
      {"color", set_color(5, 0xFF00A0B1u), "Set color id=5 argb=0xFF00A0B1"},
      {"xy", set_xy(5, 12.5, -3.5), "Set XY id=5 x=12.5 y=-3.5"},
      {"pen", set_pen(5, 1, 0, 2.5), "Set pen id=5 size=2.5"},
      {"text", set_text(5, 0, 1.0, 0, "Hello"), "Set text id=5 text='Hello'"},
      {"text cut at 30", set_text(5, 0, 1.0, 0, long_text), "Set text id=5 text='abcdefghijklmnopqrstuvwxyz0123...'"},
      {"text, invalid byte", Bytes{22, 5, 0, 0, 16, 0, 3, 'a', 0xFF, 'b'}, "Set text id=5 text='a\xEF\xBF\xBD" "b'"},
      {"text, length past the end", Bytes{22, 5, 0, 0, 16, 0, 10, 'h', 'i'}, "Set text id=5 text='hi'"},
      {"texture", set_texture(5, 12, 0, 0, 0, 10, 10), "Set texture id=5 slot=12"},
      {"rect", set_rect(5, 60, 24, 4, 0), "Set rect id=5 w=60.0 h=24.0 r=4.0"},
      {"radial", set_radial(5, 10, 20, 0, 90), "Set radial id=5 rx=10.0 ry=20.0"},
      {"vec pivot", vec_fixed(4, 1.5, -2, 16), "Set vec id=5 type=pivot x=1.5 y=-2.0"},
      {"vec other kind", vec_fixed(3, 0, 0.5, 16), "Set vec id=5 type=v3 x=0.0 y=0.5"},
      {"upload, last chunk", fill_chunk(32, (CACHE_TYPE_IMAGE << 8) | 5, 2, true, {1, 2, 3}, true),
       "Upload IMAGE slot 5 chunk 2 (LAST) (3B)"},
      {"upload, no filled field", Bytes{32, 1, 7, 0, 0}, "Upload Type 7 slot 1 chunk 0 (0B)"},
      {"upload, short", Bytes{32, 1, 2}, "Upload Cache (3 bytes)"},
      {"cache activate", Bytes{33, 4, 4, 1, 0x10, 0}, "Activate FONT cache=4 -> target=16"},
      {"cache deactivate", Bytes{33, 4, 9, 0, 2, 0}, "Deactivate type9 cache=4 -> target=2"},
      {"animator small", set_animator_small(5, 2, 1, 0, 3, 0.5, 100),
       "Set animator id=2 obj=5 type=X delta=0.500 limit=100.000 skip=3"},
      {"animator full", set_animator(5, 2, 34, ANIM_FLAG_FULL, 1, 0.25, 7.5),
       "Set animator id=2 obj=5 type=PEN_SIZE delta=0.250 limit=7.500 skip=1"},
      {"animator reset all", Bytes{28, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, "Reset animator ALL"},
      {"animator reset one", Bytes{28, 0xFF, 0xFF, 3, 0, 0, 0}, "Reset animator id=3"},
      {"animator link", Bytes{28, 5, 0, 2, 0, 40, 0}, "Link animator id=2 obj=5 type=type_40"},
      {"animator small flag, no values", Bytes{28, 5, 0, 2, 0, 1, ANIM_FLAG_SMALL}, "Link animator id=2 obj=5 type=X"},
      {"update small", update_animators(1, 9, ANIM_FLAG_SMALL, 2, 1.5, 50),
       "Update animators id=1..9 delta=1.500 limit=50.000 skip=2"},
      {"update full", update_animators(1, 9, 0, 0, 0.125, 3),
       "Update animators id=1..9 delta=0.125 limit=3.000 skip=0"},
      {"update, no values", Bytes{24, 1, 0, 9, 0, 0}, "Update animators id=1..9"},
      {"zlib", zlib_block(0, true, {1, 2, 3}), "ZLIB packet (reset=True, len=7)"},
      {"zlib, no reset", zlib_block(4, false, {}), "ZLIB packet (reset=False, len=4)"},
      {"enable camera", enable_device(11, 1, 0x84), "Enable CAMERA (val=0x84)"},
      {"disable mic", enable_device(16, 0, 0), "Disable MIC (val=0x00)"},
      {"enable unnamed device", enable_device(99, 1, 1), "Enable dev99 (val=0x01)"},
      {"too short", Bytes{19, 5, 0}, "SET_XY"},
      {"no description", Bytes{4, 0, 0}, "SET_SESSION_PARAM"},
      {"protocol name", Bytes{36, 0}, "UPLOAD_AUDIO"},
      {"unknown opcode", Bytes{0x50}, "UNKNOWN_0x50"},
  };
  // The opcode is passed apart from the bytes and read from offset 0, so no row may hold an empty
  // command.
  for (const DescriptionCase& c : cases) {
    EXPECT_EQ(get_command_description(c.command[0], c.command), c.text) << c.label;
  }
}

struct FieldsCase {
  const char* label;
  Bytes command;
  const char* fields;
};

// Compared as ordered documents, so the key order counts too.
TEST(CommandDescription, ExtractsStructuredFields) {
  // Numbers stay numbers here: the colour 0xFF00A0B1 comes out as decimal 4278231217, and the vec
  // type as 4 rather than "pivot". The vec row is only 8 bytes long, which shows that the padding
  // is not needed to read x and y. Commands that are too short or have no fields give an empty
  // object, not null.
  const FieldsCase cases[] = {
      {"add", add_object(OBJ_TYPE_RECT, 7, 3), R"({"object_id":7,"after_id":3,"item_type":"RECT"})"},
      {"remove", remove_object(9), R"({"object_id":9})"},
      {"color", set_color(5, 0xFF00A0B1u), R"({"object_id":5,"color_hex":4278231217})"},
      {"xy", set_xy(5, 12.5, -3.5), R"({"object_id":5,"x":12.5,"y":-3.5})"},
      {"pen", set_pen(5, 1, 0, 2.5), R"({"object_id":5,"pen_size":2.5})"},
      {"text in full", set_text(5, 0, 1.0, 0, "abcdefghijklmnopqrstuvwxyz0123456789"),
       R"({"object_id":5,"text":"abcdefghijklmnopqrstuvwxyz0123456789"})"},
      {"rect", set_rect(5, 60, 24, 4, 0), R"({"object_id":5,"w":60.0,"h":24.0,"r":4.0})"},
      {"vec", vec_fixed(4, 1.5, -2, 8), R"({"object_id":5,"vec_type":4,"x":1.5,"y":-2.0})"},
      {"animator", set_animator_small(5, 2, 1, 0, 0, 1, 1), R"({"object_id":5,"animator_id":2,"animator_type":1})"},
      {"update", update_animators(1, 9, ANIM_FLAG_SMALL, 0, 1, 1), R"({"animator_id0":1,"animator_id1":9})"},
      {"too short", Bytes{19, 5, 0}, "{}"},
      {"no fields", enable_device(11, 1, 0x84), "{}"},
  };
  for (const FieldsCase& c : cases) {
    EXPECT_EQ(extract_ui_fields(c.command[0], c.command), nlohmann::ordered_json::parse(c.fields)) << c.label;
  }
}

}  // namespace
}  // namespace ostrelws
