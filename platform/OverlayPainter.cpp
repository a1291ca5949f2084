/*
 * Turns overlay lines into triangles on the CPU and draws them in one call. The constructor builds
 * the program and records the vertex layout in a vertex array; Draw refills the vertex list,
 * uploads it and sets the GL state it needs. Positions stay in pixels until the vertex shader maps
 * them to clip space.
 */
#include "platform/OverlayPainter.h"

#include <cmath>
#include <string>

#include "platform/GlApi.h"
#include "platform/GlHelpers.h"

namespace vimblo {

namespace {

// The shaders below the GL's header (platform/GlApi.h).
const char kVertexShader[] = R"(uniform vec2 uSize;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColour;
out vec4 vColour;
void main() {
    vColour = aColour;
    gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);
}
)";

const char kFragmentShader[] = R"(in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

// Two floats of position and four of colour. The stride, the attribute offsets and the vertex
// count in Draw must agree with this.
constexpr int kFloatsPerVertex = 6;

}  // namespace

OverlayPainter::OverlayPainter() {
    program_ =
        LinkProgram((kShaderHeader + std::string(kVertexShader)).c_str(),
                    (kShaderHeader + std::string(kFragmentShader)).c_str(), "overlay painter");
    uSize_ = glGetUniformLocation(program_, "uSize");
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertexArray_);
    // The buffer must be bound before the attribute calls, which store the current GL_ARRAY_BUFFER
    // binding in the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
}

OverlayPainter::~OverlayPainter() {
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
}

void OverlayPainter::Draw(const OverlayLines& lines, int width, int height) {
    // Returning here leaves GL state untouched and keeps a zero size out of the shader's division.
    if (lines.empty() || width <= 0 || height <= 0)
        return;
    vertices_.clear();
    for (const OverlayLine& l : lines) {
        float dx = l.X2 - l.X1, dy = l.Y2 - l.Y1;
        float length = std::sqrt(dx * dx + dy * dy);
        // Written as a negation so that NaN is skipped along with zero length, which would divide
        // by zero below.
        if (!(length > 0))
            continue;
        // Half the width across the line, and the ends drawn past by as much.
        float nx = -dy / length * l.Width / 2, ny = dx / length * l.Width / 2;
        // For a line from (10, 20) to (30, 20) of width 4, n is (0, 2) and e is (2, 0), so the
        // quad spans x 8 to 32 and y 18 to 22.
        float ex = dx / length * l.Width / 2, ey = dy / length * l.Width / 2;
        float x1 = l.X1 - ex, y1 = l.Y1 - ey, x2 = l.X2 + ex, y2 = l.Y2 + ey;
        // Two triangles sharing the diagonal from x1 - n to x2 + n.
        const float corners[6][2] = {{x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x2 + nx, y2 + ny},
                                     {x2 + nx, y2 + ny}, {x1 - nx, y1 - ny}, {x2 - nx, y2 - ny}};
        for (const auto& c : corners) {
            vertices_.insert(vertices_.end(),
                             {c[0], c[1], l.R / 255.0f, l.G / 255.0f, l.B / 255.0f, l.A / 255.0f});
        }
    }
    // The viewport and the disabled depth, cull and scissor tests are not restored afterwards.
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Colour is mixed by source alpha, while the zero and one factors keep the framebuffer's own
    // alpha unchanged.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(program_);
    glUniform2f(uSize_, float(width), float(height));
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    // Each line drawn adds 36 floats, hence 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / kFloatsPerVertex));
    glDisable(GL_BLEND);
}

}  // namespace vimblo
