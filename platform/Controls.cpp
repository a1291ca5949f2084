// The controls of a form: their place, visibility and captions.
#include <string>
#include <vector>

#include "platform/Forms.h"

namespace vimblo {

// No container is linked here; Form::BuildControls sets container_ afterwards for a control that
// names one.
Control::Control(Form& owner, const ControlLayout& layout)
    : Name(layout.Name),
      Kind(layout.Kind),
      owner_(owner),
      bounds_(layout.Bounds.ToPixels()),
      visible_(layout.Visible),
      caption_(layout.Caption) {}

void Control::Move(int left, int top, int width, int height) {
    // A negative size is stored as 0, so a width of -5 gives an empty control rather than an
    // inverted one.
    bounds_ = {left, top, width < 0 ? 0 : width, height < 0 ? 0 : height};
    owner_.Refresh();
}

PixelRect Control::ClientRect() const {
    PixelRect r = bounds_;
    // Bounds are relative to the container, so each level adds its offset: left 10 in a frame at
    // 100 gives 110. Width and height stay as they are.
    for (Control* c = container_; c; c = c->container_) {
        r.Left += c->bounds_.Left;
        r.Top += c->bounds_.Top;
    }
    return r;
}

void Control::SetVisible(bool visible) {
    visible_ = visible;
    owner_.Refresh();
}

bool Control::Shown() const {
    // One hidden container hides everything inside it, while the inner controls keep their own
    // flag.
    for (const Control* c = this; c; c = c->container_) {
        if (!c->visible_)
            return false;
    }
    return true;
}

void Control::SetCaption(const std::string& caption) {
    caption_ = caption;
    owner_.Refresh();
}

void PictureBox::MakeCurrent() {
    Owner().MakeCurrent();
}

void PictureBox::PresentTexture(uint32_t glTexture, int, int) {
    presented_ = glTexture;
    Owner().Refresh();
}

std::vector<FileFilter> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets an empty last part through: "a|" gives "a" and "".
    while (start <= filter.size()) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos)
            end = filter.size();
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FileFilter> result;
    // Parts pair up as description and pattern; "Maps|*.vcm|Other" gives Other the pattern "*.*".
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty() && i + 1 >= parts.size())
            continue;
        result.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : "*.*"});
    }
    if (result.empty())
        result.push_back({"All Files (*.*)", "*.*"});
    return result;
}

}  // namespace vimblo
