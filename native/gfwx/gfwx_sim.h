#pragma once
// The C entry point of libgfwx_sim.so, which the simulator loads with dlopen.
//
// Encodes a BGGR Bayer mosaic of 8-bit values held in 16-bit cells (row_stride counts
// cells, 0 means width) as a GFWX version 1 stream; each value is shifted left by 8 into
// the codec's 16-bit range, so a decoder's output shifted right by 8 gives it back (cells
// above 255 saturate). quality is the phone's 1..1024 (1024 lossless), mapped as
// native/gfwx/README.md tells. The metadata words follow the header. Returns the stream's
// size in bytes, or 0 or less on bad arguments or when output_capacity is too small;
// nothing is written past output_capacity.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t gfwx_encode_with_meta(int32_t quality, const uint16_t* samples, uint32_t width,
                              uint32_t height, uint32_t row_stride, uint8_t* output,
                              int32_t output_capacity, const uint32_t* metadata,
                              uint32_t metadata_count);

typedef int32_t (*gfwx_encode_with_meta_fn)(int32_t, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                            uint8_t*, int32_t, const uint32_t*, uint32_t);

#ifdef __cplusplus
}
#endif
