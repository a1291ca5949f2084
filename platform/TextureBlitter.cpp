/*
 * Puts a texture into a rectangle of the bound framebuffer by one of two routes. When the sizes
 * match it attaches the texture to a private read framebuffer and blits; otherwise, or if that
 * framebuffer is incomplete, it samples the texture with a full-viewport triangle. State for the
 * triangle is set before the choice, so both routes leave the same program, vertex array and
 * texture bindings behind.
 */
#include "platform/TextureBlitter.h"

#include <epoxy/gl.h>

#include "platform/GlHelpers.h"

namespace vimblo {

namespace {

// One triangle that covers the viewport, made from the vertex number alone.
const char kVertexShader[] = R"(#version 330 core
out vec2 vTex;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    // Rendered textures hold their bottom row first, as GL draws them.
    vTex = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char kFragmentShader[] = R"(#version 330 core
uniform sampler2D uTexture;
in vec2 vTex;
out vec4 fragColour;
void main() { fragColour = vec4(texture(uTexture, vTex).rgb, 1.0); }
)";

}  // namespace

TextureBlitter::TextureBlitter() {
    program_ = LinkProgram(kVertexShader, kFragmentShader, "texture blitter");
    glUseProgram(program_);
    // glUniform1i acts on the program in use, hence the glUseProgram before it. The value is a
    // texture unit, matching GL_TEXTURE0 in Draw.
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glGenVertexArrays(1, &vertexArray_);
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextureBlitter::~TextureBlitter() {
    // The name may still be 0 if no unscaled copy was made; GL ignores zero here.
    glDeleteFramebuffers(1, &readFramebuffer_);
    glDeleteSamplers(1, &sampler_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
}

void TextureBlitter::Draw(uint32_t texture, int x, int y, int width, int height) {
    glViewport(x, y, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Scissoring would clip the blit as well as the triangle.
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A bound sampler overrides the texture's own filter and wrap settings, so those need not be
    // changed.
    glBindSampler(0, sampler_);
    GLint textureWidth = 0, textureHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    if (texture != 0 && textureWidth == width && textureHeight == height && width > 0 &&
        height > 0) {
        // Unscaled: a copy gives the same pixels for far less work than
        // sampling every one of them.
        GLint readBinding = 0;
        // Only the read binding is saved and replaced; the draw framebuffer stays the caller's,
        // and is the blit's destination.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
        if (readFramebuffer_ == 0)
            glGenFramebuffers(1, &readFramebuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                               0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glBlitFramebuffer(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
            return;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
    }
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), which covers the viewport; the
    // overhang is clipped. No attributes are read, but a core profile still requires a bound
    // vertex array.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace vimblo
