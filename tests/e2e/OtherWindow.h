// A plain X window of the test's own that takes the keyboard focus, as
// another program's window would. Kept apart, since Xlib's macros clash with
// the names of other headers.
#pragma once

namespace vimblo {

class OtherWindow {
  public:
    // Opens a small window at (x, y) of the screen and gives it the focus;
    // Open() is false when there is no display.
    OtherWindow(int x, int y);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    bool Open() const { return display_ != nullptr; }

  private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

}  // namespace vimblo
