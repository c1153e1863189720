#include "codecs/sif2_font.h"
