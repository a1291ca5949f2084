/*
 * Turns shader source into linked GL programs and copies framebuffer pixels into memory.
 * LinkProgram runs CompileStage once per stage, and a failure in either leaves by exception with
 * the GL objects made so far deleted. The caller owns the program returned.
 */
#include "platform/GlHelpers.h"

#include <algorithm>
#include <string>

#include "platform/GlApi.h"
#include "records/Error.h"

namespace vimblo {

namespace {

GLuint CompileStage(GLenum stage, const char* source, const char* what) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        // A log over 1023 characters is cut to fit, still null-terminated.
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw VimbloError(std::string(what) + ": shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource, const char* what) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, what);
    GLuint fs = 0;
    try {
        fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, what);
    } catch (...) {
        // CompileStage has already deleted its own shader, so only the vertex one is left to free.
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw VimbloError(std::string(what) + ": shader program does not link: " + log);
    }
    return program;
}

std::vector<uint8_t> ReadPixelsTopDown(int width, int height) {
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> bottomUp(row * size_t(height));
    // An alignment of 8 would pad a 3-pixel row from 12 to 16 bytes and overrun bottomUp. The
    // setting stays changed afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> out(bottomUp.size());
    for (int y = 0; y < height; ++y) {
        // With height 3, output row 0 comes from GL row 2.
        std::copy_n(bottomUp.data() + size_t(height - 1 - y) * row, row,
                    out.data() + size_t(y) * row);
    }
    return out;
}

}  // namespace vimblo
