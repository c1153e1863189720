#include "codecs/font_table.h"
