#include "codecs/png_codec.h"
