// The bitmap decoder compiled with the fuzzer's instrumentation.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
