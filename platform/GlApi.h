// The GL the device and its helpers draw with: OpenGL 3.3 core through epoxy
// on the desktop, OpenGL ES 3.0 (WebGL 2) in the web build, and the first
// lines of every shader for that GL.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace vimblo {

#ifdef __EMSCRIPTEN__
// WebGL 2's shading language; float and array samplers need a precision.
constexpr const char kShaderHeader[] =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DArray;\n";
#else
constexpr const char kShaderHeader[] = "#version 330 core\n";
#endif

}  // namespace vimblo
