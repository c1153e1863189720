#pragma once
// The numbers of the phone link. "OUT" is phone to glasses, "IN" glasses to phone
// (the phone SDK's point of view).
#include <array>
#include <map>
#include <string_view>

namespace ostrelws {

inline constexpr int DISPLAY_WIDTH = 640;
inline constexpr int DISPLAY_HEIGHT = 400;

// The first component is the firmware major that selects packet variants.
inline constexpr std::array<int, 4> DEFAULT_REPORT_FW_VERSION{47, 32, 0, 0};

// The numbers run from 1 to 7 and from 16 to 41 without gaps, which KNOWN_OUT_OPCODES relies on;
// 46 and 47 stand apart.
inline constexpr int OUT_OPCODE_SYSTEM_INFO = 1;
inline constexpr int OUT_OPCODE_HANDSHAKE = 2;
inline constexpr int OUT_OPCODE_ENABLE_DEVICE = 3;
inline constexpr int OUT_OPCODE_SET_SESSION_PARAM = 4;
inline constexpr int OUT_OPCODE_UPLOAD_OTA = 5;
inline constexpr int OUT_OPCODE_OTA_START = 6;
inline constexpr int OUT_OPCODE_RTT = 7;
inline constexpr int OUT_OPCODE_ADD_OBJECT = 16;
inline constexpr int OUT_OPCODE_REMOVE_OBJECT = 17;
inline constexpr int OUT_OPCODE_SET_OBJECT_COLOR = 18;
inline constexpr int OUT_OPCODE_SET_OBJECT_XY = 19;
inline constexpr int OUT_OPCODE_SET_OBJECT_PEN = 20;
inline constexpr int OUT_OPCODE_SET_OBJECT_POINTS = 21;
inline constexpr int OUT_OPCODE_SET_OBJECT_TEXT = 22;
inline constexpr int OUT_OPCODE_SET_OBJECT_TEXTURE = 23;
inline constexpr int OUT_OPCODE_UPDATE_ANIMATORS = 24;
inline constexpr int OUT_OPCODE_SET_OBJECT_RECT = 25;
inline constexpr int OUT_OPCODE_SET_OBJECT_RADIAL = 26;
inline constexpr int OUT_OPCODE_SET_OBJECT_GRAD = 27;
inline constexpr int OUT_OPCODE_SET_ANIMATOR = 28;
inline constexpr int OUT_OPCODE_SET_GEOMETRY = 29;
inline constexpr int OUT_OPCODE_SET_OBJECT_MATRIX = 30;
inline constexpr int OUT_OPCODE_SET_OBJECT_VEC = 31;
inline constexpr int OUT_OPCODE_UPLOAD_CACHE = 32;
inline constexpr int OUT_OPCODE_CACHE_ACTIVE = 33;
inline constexpr int OUT_OPCODE_ZLIB = 34;
inline constexpr int OUT_OPCODE_UPLOAD_VIDEO = 35;
inline constexpr int OUT_OPCODE_UPLOAD_AUDIO = 36;
inline constexpr int OUT_OPCODE_USER_TEXTURE = 37;
inline constexpr int OUT_OPCODE_CAMERA_SNAP = 38;
inline constexpr int OUT_OPCODE_UPLOAD_OTA_V2 = 39;
inline constexpr int OUT_OPCODE_PLAY_SOUND = 40;
inline constexpr int OUT_OPCODE_EYETRACKER_SNAP = 41;
inline constexpr int OUT_OPCODE_IPC_FLOW = 46;
inline constexpr int OUT_OPCODE_SET_OBJECT_SCREEN = 47;

// These share numbers with the OUT opcodes: 2 is a handshake in one direction and an
// acknowledgement in the other, so a number has a meaning only together with its direction.
inline constexpr int IN_OPCODE_TICK = 1;
inline constexpr int IN_OPCODE_STATUS_ACK = 2;
inline constexpr int IN_OPCODE_SYSTEM_STATUS = 3;
inline constexpr int IN_OPCODE_SYSTEM_STATUS_TINY = 4;
inline constexpr int IN_OPCODE_CACHE_STATUS = 5;
inline constexpr int IN_OPCODE_INPUT_EVENT = 6;
inline constexpr int IN_OPCODE_SENSOR_EVENT = 8;
inline constexpr int IN_OPCODE_DOWNLOAD_MIC1 = 9;
inline constexpr int IN_OPCODE_SYSTEM_ETI = 10;
inline constexpr int IN_OPCODE_SYSTEM_POWER = 11;
inline constexpr int IN_OPCODE_DOWNLOAD_MIC0 = 12;
// An alias with the same value, 12, so one switch cannot have a case for both names.
inline constexpr int IN_OPCODE_DOWNLOAD_MIC = IN_OPCODE_DOWNLOAD_MIC0;
inline constexpr int IN_OPCODE_DOWNLOAD_CAM = 13;
inline constexpr int IN_OPCODE_DOWNLOAD_BLOB = 14;
inline constexpr int IN_OPCODE_DOWNLOAD_EYE = 15;

// The third byte of an acknowledgement. The transmit log prints 0 as success and any other value
// as failure.
inline constexpr int ERROR_OK = 0;
inline constexpr int ERROR_BAD_PARAM = 1;
inline constexpr int ERROR_BAD_STATE = 2;
inline constexpr int ERROR_NOT_IMPLEMENTED = 3;
inline constexpr int ERROR_ACTION_FAILED = 4;
inline constexpr int ERROR_BAD_MTU = 5;
inline constexpr int ERROR_LOW_BATTERY = 6;
// From here on the high hex digit groups the codes: 0xB memory and objects, 0xC data checks, 0xE
// handshake and reset, 0xF OTA.
inline constexpr int ERROR_OUT_OF_MEMORY = 0xB0;
inline constexpr int ERROR_NO_OBJECT_FOUND = 0xB1;
inline constexpr int ERROR_WRONG_OBJECT_TYPE = 0xB3;
inline constexpr int ERROR_DECODE_ERROR = 0xC0;
inline constexpr int ERROR_CRC_ERROR = 0xC1;
inline constexpr int ERROR_HANDSHAKE = 0xE0;
inline constexpr int ERROR_HANDSHAKE_TIME = 0xE1;
inline constexpr int ERROR_HANDSHAKE_APPID = 0xE2;
inline constexpr int ERROR_HANDSHAKE_SN = 0xE3;
inline constexpr int ERROR_HANDSHAKE_APPID_USED = 0xE4;
inline constexpr int ERROR_RESET = 0xE5;
inline constexpr int ERROR_OTA_SIG = 0xF0;
inline constexpr int ERROR_OTA_POWER = 0xF1;

// Also the bit numbers of the system-on state.
inline constexpr int DEV_TYPE_SYSTEM = 0;
// As a bit number, type n stands for the mask 1 << n: TOUCH is 0x2 and DISPLAY is 0x400. The
// highest, 26, still fits the 32-bit state field of the status packets.
inline constexpr int DEV_TYPE_TOUCH = 1;
inline constexpr int DEV_TYPE_POWER_BTN = 2;
inline constexpr int DEV_TYPE_PROX = 3;
inline constexpr int DEV_TYPE_MAG = 4;
inline constexpr int DEV_TYPE_GYRO = 5;
inline constexpr int DEV_TYPE_ACC = 6;
inline constexpr int DEV_TYPE_AMBIENT = 7;
inline constexpr int DEV_TYPE_POWER_CONNECTED = 8;
inline constexpr int DEV_TYPE_CHARGING = 9;
inline constexpr int DEV_TYPE_DISPLAY = 10;
inline constexpr int DEV_TYPE_CAMERA = 11;
inline constexpr int DEV_TYPE_AUTO_BRIGHTNESS = 12;
inline constexpr int DEV_TYPE_GLASSES_ON_FACE = 13;
inline constexpr int DEV_TYPE_SAFETY_FPGA = 14;
inline constexpr int DEV_TYPE_ANCS = 15;
inline constexpr int DEV_TYPE_MIC0 = 16;
// Shares the value 16 with MIC0, so the two names cannot be told apart at run time; MIC1 is
// separate, at 22.
inline constexpr int DEV_TYPE_MIC = DEV_TYPE_MIC0;
// Written in hex but part of the decimal run: 0x11 is 17, between MIC0 and TURBO.
inline constexpr int DEV_TYPE_QUAT = 0x11;
inline constexpr int DEV_TYPE_TURBO = 18;
inline constexpr int DEV_TYPE_STEP_COUNTER = 19;
// 0x14 is 20, which fills the place between 19 and 21.
inline constexpr int DEV_TYPE_EYETRACKER = 0x14;
inline constexpr int DEV_TYPE_SPEAKER = 21;
inline constexpr int DEV_TYPE_MIC1 = 22;
inline constexpr int DEV_TYPE_LE_AUDIO = 23;
inline constexpr int DEV_TYPE_CALL = 24;
inline constexpr int DEV_TYPE_TIME_HI = 25;
inline constexpr int DEV_TYPE_SENSOR_TEMP = 26;

// Processor numbers step by 4, from 4 to 20, so they do not serve as consecutive indexes.
inline constexpr int PROCESSOR_STM32 = 4;
inline constexpr int PROCESSOR_BLE = 8;
inline constexpr int PROCESSOR_E3_CORE0 = 12;
inline constexpr int PROCESSOR_E3_CORE1 = 16;
inline constexpr int PROCESSOR_E3_SE = 20;

inline constexpr int SYSINFO_SYS = 1;
inline constexpr int SYSINFO_GET_CACHE = 6;
inline constexpr int SYSINFO_CACHEINFO = 9;

// The number 2 has no name here. Cache status packets carry an item's type in a single byte.
inline constexpr int CACHE_TYPE_CALIB_BLOB = 1;
inline constexpr int CACHE_TYPE_IMAGE = 3;
inline constexpr int CACHE_TYPE_FONT = 4;
inline constexpr int CACHE_TYPE_GEOMETRY = 5;
inline constexpr int CACHE_TYPE_SOUND = 6;

// Never reported in CACHE_STATUS.
inline constexpr int CACHE_NON_PERSISTENT_SLOT = 127;
// Cache acknowledgements carry the slot in seven bits, 0 to 127, so 48 fits and 127 is the highest
// they can express.
inline constexpr int CACHE_SLOT_FACTORY_CALIB = 48;
// Cache capacity shown to the viewer, in bytes.
inline constexpr int MAX_CACHE_SIZE = 0xBFF0;
// No texture or font slot.
inline constexpr int SLOT_INVALID = 127;

// PLAY is zero and has no bit of its own, so masking with it gives 0 for any value; STOP and
// REPEAT are separate bits.
inline constexpr int SOUND_FLAG_PLAY = 0;
inline constexpr int SOUND_FLAG_STOP = 1;
inline constexpr int SOUND_FLAG_REPEAT = 2;

// The reserved ids sit at both ends of the 16-bit range. An offscreen root is 0xFFF1 plus its
// index, so index 2 is 0xFFF3.
inline constexpr int DRAW_OBJ_ID_INVALID = 0;
inline constexpr int DRAW_OBJ_ID_ALL = 0xFFFF;
inline constexpr int DRAW_OBJ_ID_ROOT_SCREEN = 0xFFF0;
inline constexpr int DRAW_OBJ_ID_ROOT_OFFSCREEN_0 = 0xFFF1;
inline constexpr int DRAW_OBJ_ID_ROOT_OFFSCREEN_1 = 0xFFF2;
inline constexpr int DRAW_OBJ_ID_ROOT_OFFSCREEN_2 = 0xFFF3;
inline constexpr int DRAW_OBJ_ID_ROOT_OFFSCREEN_3 = 0xFFF4;

inline constexpr int OBJ_TYPE_INVALID = 0;
// The number 2 has no name here. For rectangles and ellipses the filled form is the outline's
// number plus one, as in 5 and 6.
inline constexpr int OBJ_TYPE_CLIP = 1;
inline constexpr int OBJ_TYPE_MASK_ROUND = 3;
inline constexpr int OBJ_TYPE_TEXT = 4;
inline constexpr int OBJ_TYPE_RECT = 5;
inline constexpr int OBJ_TYPE_RECT_FILLED = 6;
inline constexpr int OBJ_TYPE_ELLIPSE = 7;
inline constexpr int OBJ_TYPE_ELLIPSE_FILLED = 8;
inline constexpr int OBJ_TYPE_ARC = 9;
inline constexpr int OBJ_TYPE_PATH = 10;
inline constexpr int OBJ_TYPE_POLY_TRI = 11;
inline constexpr int OBJ_TYPE_POLY_STRIP = 12;
inline constexpr int OBJ_TYPE_POLY_FAN = 13;
inline constexpr int OBJ_TYPE_POINT_3D = 14;
inline constexpr int OBJ_TYPE_LINE_3D = 15;
inline constexpr int OBJ_TYPE_MESH_3D = 16;
inline constexpr int OBJ_TYPE_LIGHT_3D = 17;

inline constexpr int TOUCH_FORWARD = 3;
inline constexpr int TOUCH_BACKWARD = 4;
inline constexpr int TOUCH_TAP = 5;
inline constexpr int TOUCH_LONG_TAP = 6;
inline constexpr int TOUCH_SWIPE_DOWN = 7;
inline constexpr int TOUCH_SWIPE_UP = 8;

// One frame of the glasses' renderer.
inline constexpr int FRAME_TIME_MS = 15;
// The same 15 ms in seconds. The two are separate literals, so a change to one must be repeated in
// the other.
inline constexpr double FRAME_TIME_S = 0.015;

// Flags combine with a bitwise or: REPEAT with REPEAT_BACK is 6. NONE is the empty set, so compare
// against it rather than mask with it.
inline constexpr int ANIM_FLAG_NONE = 0;
inline constexpr int ANIM_FLAG_LIMIT_DELTA = 1;
inline constexpr int ANIM_FLAG_REPEAT = 2;
inline constexpr int ANIM_FLAG_REPEAT_BACK = 4;
inline constexpr int ANIM_FLAG_SMALL = 8;
inline constexpr int ANIM_FLAG_FULL = 16;
inline constexpr int ANIM_FLAG_QUAD = 32;

// Single bits from 1 to 64, so a full set fits one byte. IDENTITY has a bit of its own and differs
// from a word with no flags set.
inline constexpr int MAT_FLAG_4x4 = 1;
inline constexpr int MAT_FLAG_AFFINE = 2;
inline constexpr int MAT_FLAG_SCALE = 4;
inline constexpr int MAT_FLAG_PROJECTIVE = 8;
inline constexpr int MAT_FLAG_IDENTITY = 16;
inline constexpr int MAT_FLAG_NO_VIEW_MAT = 32;
inline constexpr int MAT_FLAG_TEXTURE_MAT = 64;

// Log names. Initialised ahead of ordinary static objects, so other files' static
// initialisers may already look names up. OUT_OPCODE_NAMES holds the command table's.
extern const std::map<int, std::string_view> OUT_OPCODE_NAMES;
// The maps are const, so operator[] does not compile on them; use find and handle a code without
// an entry. The values are views that do not own their text, which has to outlive the map.
extern const std::map<int, std::string_view> IN_OPCODE_NAMES;
extern const std::map<int, std::string_view> ERROR_NAMES;
extern const std::map<int, std::string_view> DEV_NAMES;
extern const std::map<int, std::string_view> OBJ_TYPE_NAMES;
extern const std::map<int, std::string_view> CACHE_TYPE_NAMES;
extern const std::map<int, std::string_view> SYSINFO_NAMES;

}  // namespace ostrelws
