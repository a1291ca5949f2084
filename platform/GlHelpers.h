// Small GL helpers shared by the device and the windows: shader programs
// (errors carry GL's info log) and reading pixels back. Need a current context.
#pragma once

#include <cstdint>
#include <vector>

namespace vimblo {

// Compiles both stages and links them; `what` names the program in errors.
uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource, const char* what);

// The bound read framebuffer's pixels (read buffer as set), RGBA, top row
// first; GL reads bottom up, so the rows are turned over.
std::vector<uint8_t> ReadPixelsTopDown(int width, int height);

}  // namespace vimblo
