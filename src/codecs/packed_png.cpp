#include "codecs/packed_png.h"
