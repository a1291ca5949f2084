#include "platform/web/WebServices.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/GlApi.h"
#include "platform/GlHelpers.h"
#include "platform/OverlayPainter.h"
#include "records/Error.h"

namespace vimblo {

namespace {

// The page's canvas (Module.canvas) under the name html5.h's calls take.
constexpr const char* kCanvas = "!canvas";

// One triangle over the whole canvas, showing the device's back buffer (a
// texture GL rendered into: row 0 at the bottom, as the canvas's).
const char kCopyVertexShader[] = R"(out vec2 vTex;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vTex = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char kCopyFragmentShader[] = R"(uniform sampler2D uTexture;
in vec2 vTex;
out vec4 fragColour;
void main() { fragColour = vec4(texture(uTexture, vTex).rgb, 1.0); }
)";

void NameTheCanvas() {
    EM_ASM({ specialHTMLTargets["!canvas"] = Module["canvas"]; });
}

// The virtual key of a key's code (its place on the keyboard, whatever the
// layout), 0 for keys the game does not read.
uint8_t VirtualKeyOf(const char* code) {
    struct Key {
        const char* Code;
        uint8_t VirtualKey;
    };
    static const Key keys[] = {
        {"KeyW", VK_W},      {"KeyA", VK_A},          {"KeyS", VK_S},           {"KeyD", VK_D},
        {"Space", VK_SPACE}, {"ShiftLeft", VK_SHIFT}, {"ShiftRight", VK_SHIFT},
    };
    for (const Key& k : keys) {
        if (std::strcmp(code, k.Code) == 0)
            return k.VirtualKey;
    }
    return 0;
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* e, void* input) {
    static_cast<WebInput*>(input)->KeyChanged(e->code, eventType == EMSCRIPTEN_EVENT_KEYDOWN);
    // The game's keys do nothing else in the page (Space would scroll it).
    return VirtualKeyOf(e->code) != 0;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* input) {
    static_cast<WebInput*>(input)->LostFocus();
    return 0;
}

EM_BOOL OnMove(int, const EmscriptenMouseEvent* e, void* input) {
    static_cast<WebInput*>(input)->Moved(e->movementX, e->movementY);
    return 0;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void* input) {
    static_cast<WebInput*>(input)->Clicked();
    return 1;
}

EM_BOOL OnLockChange(int, const EmscriptenPointerlockChangeEvent* e, void* input) {
    static_cast<WebInput*>(input)->LockChanged(e->isActive);
    return 0;
}

}  // namespace

uint32_t WebClock::GetTickCount() {
    return uint32_t(uint64_t(emscripten_get_now()));
}

WebInput::WebInput() {
    NameTheCanvas();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, OnBlur);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, 1, OnMove);
    emscripten_set_mousedown_callback(kCanvas, this, 1, OnClick);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, 1,
                                              OnLockChange);
}

WebInput::~WebInput() {
    emscripten_html5_remove_all_event_listeners();
}

int16_t WebInput::GetKeyState(uint8_t virtualKey) {
    return down_[virtualKey] ? kKeyDownState : 0;
}

MouseState WebInput::GetDeviceStateMouse() {
    MouseState m;
    m.lX = int32_t(std::clamp<int64_t>(dx_, INT32_MIN, INT32_MAX));
    m.lY = int32_t(std::clamp<int64_t>(dy_, INT32_MIN, INT32_MAX));
    dx_ = dy_ = 0;
    return m;
}

void WebInput::KeyChanged(const char* code, bool down) {
    if (uint8_t key = VirtualKeyOf(code))
        down_[key] = down;
}

void WebInput::LostFocus() {
    // The keys released elsewhere never tell the page.
    std::fill(std::begin(down_), std::end(down_), false);
}

void WebInput::Moved(long dx, long dy) {
    // Without the lock the pointer moves over the page, not the view.
    if (!locked_)
        return;
    dx_ += dx;
    dy_ += dy;
}

void WebInput::Clicked() {
    paused_ = false;
    if (!locked_)
        emscripten_request_pointerlock(kCanvas, 1);
}

void WebInput::LockChanged(bool locked) {
    locked_ = locked;
    if (locked) {
        everLocked_ = true;
        paused_ = false;
    } else if (everLocked_) {
        // Escape (or the page losing the pointer otherwise): the game waits.
        paused_ = true;
    }
}

WebCanvas::WebCanvas() {
    NameTheCanvas();
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    // The device draws into a framebuffer of its own with its depth buffer;
    // the canvas only shows the picture.
    a.alpha = 0;
    a.depth = 0;
    a.stencil = 0;
    a.antialias = 0;
    context_ = emscripten_webgl_create_context(kCanvas, &a);
    if (context_ <= 0)
        throw VimbloError("this browser gives the page no WebGL 2");
    emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
    FollowPageSize();
    painter_ = std::make_unique<OverlayPainter>();
    program_ =
        LinkProgram((kShaderHeader + std::string(kCopyVertexShader)).c_str(),
                    (kShaderHeader + std::string(kCopyFragmentShader)).c_str(), "canvas copy");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glGenVertexArrays(1, &vertexArray_);
    for (auto [sampler, filter] : {std::pair{&nearest_, GL_NEAREST}, {&linear_, GL_LINEAR}}) {
        glGenSamplers(1, sampler);
        glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

WebCanvas::~WebCanvas() {
    painter_.reset();
    glDeleteSamplers(1, &nearest_);
    glDeleteSamplers(1, &linear_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
    if (context_ > 0)
        emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

void WebCanvas::MakeCurrent() {
    emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

void WebCanvas::FollowPageSize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    int width = std::max(1, int(std::lround(cssWidth * ratio)));
    int height = std::max(1, int(std::lround(cssHeight * ratio)));
    if (width != width_ || height != height_) {
        emscripten_set_canvas_element_size(kCanvas, width, height);
        width_ = width;
        height_ = height;
    }
}

void WebCanvas::PresentTexture(uint32_t glTexture, int width, int height) {
    MakeCurrent();
    FollowPageSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, glTexture);
    // Texel for pixel when the sizes agree, else scaled linearly as the
    // desktop's window scales it.
    const bool same = width == width_ && height == height_;
    glBindSampler(0, same ? nearest_ : linear_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(0, 0);
    if (Overlay)
        painter_->Draw(Overlay(width_, height_), width_, height_);
    ++Frames;
}

}  // namespace vimblo
