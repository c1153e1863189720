#include "protocol/vocabulary.h"

#include "protocol/command_table.h"

namespace ostrelws {

// Each table carries init_priority so that it is built before every ordinary static
// object of the program, whichever file that lives in.

[[gnu::init_priority(200)]] const std::map<int, std::string_view> OUT_OPCODE_NAMES = [] {
  std::map<int, std::string_view> names;
  for (const CommandSpec& spec : COMMAND_TABLE) names.emplace(spec.opcode, spec.name);
  return names;
}();

// 7 (the RTT echo) and 9 (DOWNLOAD_MIC1) have no log name.
[[gnu::init_priority(200)]] const std::map<int, std::string_view> IN_OPCODE_NAMES{
    {IN_OPCODE_TICK, "TICK"},
    {IN_OPCODE_STATUS_ACK, "STATUS_ACK"},
    {IN_OPCODE_SYSTEM_STATUS, "SYSTEM_STATUS"},
    {IN_OPCODE_SYSTEM_STATUS_TINY, "SYS_STATUS_TINY"},
    {IN_OPCODE_CACHE_STATUS, "CACHE_STATUS"},
    {IN_OPCODE_INPUT_EVENT, "INPUT_EVENT"},
    {IN_OPCODE_SENSOR_EVENT, "SENSOR_EVENT"},
    {IN_OPCODE_SYSTEM_ETI, "SYSTEM_ETI"},
    {IN_OPCODE_SYSTEM_POWER, "SYSTEM_POWER"},
    {IN_OPCODE_DOWNLOAD_MIC, "DOWNLOAD_MIC"},
    {IN_OPCODE_DOWNLOAD_CAM, "DOWNLOAD_CAM"},
    {IN_OPCODE_DOWNLOAD_BLOB, "DOWNLOAD_BLOB"},
    {IN_OPCODE_DOWNLOAD_EYE, "DOWNLOAD_EYE"},
};

[[gnu::init_priority(200)]] const std::map<int, std::string_view> ERROR_NAMES{
    {ERROR_OK, "OK"},
    {ERROR_BAD_PARAM, "BAD_PARAM"},
    {ERROR_BAD_STATE, "BAD_STATE"},
    {ERROR_NOT_IMPLEMENTED, "NOT_IMPLEMENTED"},
    {ERROR_ACTION_FAILED, "ACTION_FAILED"},
    {ERROR_BAD_MTU, "BAD_MTU"},
    {ERROR_LOW_BATTERY, "LOW_BATTERY"},
    {ERROR_OUT_OF_MEMORY, "OUT_OF_MEMORY"},
    {ERROR_NO_OBJECT_FOUND, "NO_OBJECT_FOUND"},
    {ERROR_WRONG_OBJECT_TYPE, "WRONG_OBJECT_TYPE"},
    {ERROR_DECODE_ERROR, "DECODE_ERROR"},
    {ERROR_CRC_ERROR, "CRC_ERROR"},
    {ERROR_HANDSHAKE, "HANDSHAKE"},
    {ERROR_HANDSHAKE_TIME, "HANDSHAKE_TIME"},
    {ERROR_HANDSHAKE_APPID, "HANDSHAKE_APPID"},
    {ERROR_HANDSHAKE_SN, "HANDSHAKE_SN"},
    {ERROR_HANDSHAKE_APPID_USED, "HANDSHAKE_APPID_USED"},
    {ERROR_RESET, "RESET"},
    {ERROR_OTA_SIG, "OTA_SIG"},
    {ERROR_OTA_POWER, "OTA_POWER"},
};

[[gnu::init_priority(200)]] const std::map<int, std::string_view> DEV_NAMES{
    {DEV_TYPE_SYSTEM, "SYSTEM"},
    {DEV_TYPE_TOUCH, "TOUCH"},
    {DEV_TYPE_POWER_BTN, "POWER_BTN"},
    {DEV_TYPE_PROX, "PROX"},
    {DEV_TYPE_MAG, "MAG"},
    {DEV_TYPE_GYRO, "GYRO"},
    {DEV_TYPE_ACC, "ACC"},
    {DEV_TYPE_AMBIENT, "AMBIENT"},
    {DEV_TYPE_POWER_CONNECTED, "POWER_CONNECTED"},
    {DEV_TYPE_CHARGING, "CHARGING"},
    {DEV_TYPE_DISPLAY, "DISPLAY"},
    {DEV_TYPE_CAMERA, "CAMERA"},
    {DEV_TYPE_AUTO_BRIGHTNESS, "AUTO_BRIGHTNESS"},
    {DEV_TYPE_GLASSES_ON_FACE, "GLASSES_ON_FACE"},
    {DEV_TYPE_SAFETY_FPGA, "SAFETY_FPGA"},
    {DEV_TYPE_ANCS, "ANCS"},
    {DEV_TYPE_MIC0, "MIC0"},
    {DEV_TYPE_QUAT, "QUAT"},
    {DEV_TYPE_TURBO, "TURBO"},
    {DEV_TYPE_STEP_COUNTER, "STEP_COUNTER"},
    {DEV_TYPE_EYETRACKER, "EYETRACKER"},
    {DEV_TYPE_SPEAKER, "SPEAKER"},
    {DEV_TYPE_MIC1, "MIC1"},
    {DEV_TYPE_LE_AUDIO, "LE_AUDIO"},
    {DEV_TYPE_CALL, "CALL"},
    {DEV_TYPE_TIME_HI, "TIME_HI"},
    {DEV_TYPE_SENSOR_TEMP, "SENSOR_TEMP"},
};

[[gnu::init_priority(200)]] const std::map<int, std::string_view> OBJ_TYPE_NAMES{
    {OBJ_TYPE_INVALID, "INVALID"},
    {OBJ_TYPE_CLIP, "CLIP"},
    {OBJ_TYPE_MASK_ROUND, "MASK_ROUND"},
    {OBJ_TYPE_TEXT, "TEXT"},
    {OBJ_TYPE_RECT, "RECT"},
    {OBJ_TYPE_RECT_FILLED, "RECT_FILLED"},
    {OBJ_TYPE_ELLIPSE, "ELLIPSE"},
    {OBJ_TYPE_ELLIPSE_FILLED, "ELLIPSE_FILLED"},
    {OBJ_TYPE_ARC, "ARC"},
    {OBJ_TYPE_PATH, "PATH"},
    {OBJ_TYPE_POLY_TRI, "POLY_TRI"},
    {OBJ_TYPE_POLY_STRIP, "POLY_STRIP"},
    {OBJ_TYPE_POLY_FAN, "POLY_FAN"},
    {OBJ_TYPE_POINT_3D, "POINT_3D"},
    {OBJ_TYPE_LINE_3D, "LINE_3D"},
    {OBJ_TYPE_MESH_3D, "MESH_3D"},
    {OBJ_TYPE_LIGHT_3D, "LIGHT_3D"},
};

// 7 is a type the phone may name but no constant stands for.
[[gnu::init_priority(200)]] const std::map<int, std::string_view> CACHE_TYPE_NAMES{
    {CACHE_TYPE_CALIB_BLOB, "CALIB_BLOB"},
    {CACHE_TYPE_IMAGE, "IMAGE"},
    {CACHE_TYPE_FONT, "FONT"},
    {CACHE_TYPE_GEOMETRY, "GEOMETRY"},
    {CACHE_TYPE_SOUND, "SOUND"},
    {7, "USER_BLOB"},
};

[[gnu::init_priority(200)]] const std::map<int, std::string_view> SYSINFO_NAMES{
    {SYSINFO_SYS, "GET_SYSINFO"},
    {SYSINFO_GET_CACHE, "GET_CACHE_LIST"},
    {SYSINFO_CACHEINFO, "CACHE_INFO"},
};

}  // namespace ostrelws
