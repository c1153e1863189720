#include "codecs/text_rasteriser.h"
