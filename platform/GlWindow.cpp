/*
 * Owns an SDL window, its GL context and the blitter that draws a finished texture into it. The
 * constructor acquires video, window, context and blitter in that order, and the destructor
 * releases them in reverse. Presenting draws into the back buffer and then swaps, so
 * ReadClientPixels belongs between DrawTexture and Swap.
 */
#include "platform/GlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/GlHelpers.h"
#include "platform/TextureBlitter.h"
#include "records/Error.h"

namespace vimblo {

namespace {

const char kNoDisplay[] =
    "no display: set DISPLAY or run under Xvfb, or set SDL_VIDEODRIVER=offscreen";

// A variable set to an empty string counts as unset.
bool EnvSet(const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
}

}  // namespace

GlWindow::GlWindow(const std::string& title, int width, int height, bool hidden) {
    // Without a display SDL would quietly fall back to drawing nowhere; that
    // is only wanted when asked for by name.
    if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
        throw VimbloError(kNoDisplay);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw VimbloError(std::string(kNoDisplay) + " (" + SDL_GetError() + ")");
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into a framebuffer of its own: the window needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, flags);
    if (!window_) {
        // The message is copied before the cleanup calls, which could change it. A constructor
        // that throws gets no destructor call, so the cleanup happens here.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw VimbloError("cannot open a window: " + why);
    }
    context_ = SDL_GL_CreateContext(window_);
    // Epoxy reports 3.3 as 33 (major times 10 plus minor). It asks the current context, so the
    // null test must come first.
    if (!context_ || epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        std::string why = context_ ? "the driver offers an older version" : SDL_GetError();
        if (context_)
            SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw VimbloError("no OpenGL 3.3 core context: " + why);
    }
    // Presenting never waits for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    blitter_ = std::make_unique<TextureBlitter>();
}

GlWindow::~GlWindow() {
    // Another context may be current by now, and GL deletions act on the current one.
    MakeCurrent();
    blitter_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int GlWindow::ClientWidth() const {
    int w = 0, h = 0;
    // Asked afresh on each call and in pixels, so the next draw follows a resize.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int GlWindow::ClientHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void GlWindow::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

// The texture's size is not needed: it is stretched over the client area.
void GlWindow::PresentTexture(uint32_t glTexture, int, int) {
    DrawTexture(glTexture);
    Swap();
}

void GlWindow::DrawTexture(uint32_t glTexture) {
    MakeCurrent();
    // Framebuffer 0 is the window's own; another may still be bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    blitter_->Draw(glTexture, 0, 0, ClientWidth(), ClientHeight());
}

void GlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
}

std::vector<uint8_t> GlWindow::ReadClientPixels() {
    MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // After a swap the back buffer's contents are undefined.
    glReadBuffer(GL_BACK);
    return ReadPixelsTopDown(ClientWidth(), ClientHeight());
}

void GlWindow::Resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

}  // namespace vimblo
