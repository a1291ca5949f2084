// The design of a window as plain data: its caption and size, its controls
// with their names, kinds, captions, positions and sizes in twips, and its
// menu bar. The forms layer builds a real window from it; the program logic
// states it without touching any platform code.
#pragma once

#include <string>
#include <vector>

namespace vimblo {

// Window designs measure in twips; 15 twips make one pixel.
constexpr int kTwipsPerPixel = 15;

// Twips to pixels, to the nearest pixel (halves away from zero).
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

struct PixelRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A rectangle designed in twips.
struct TwipsRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    PixelRect ToPixels() const {
        return {TwipsToPixels(Left), TwipsToPixels(Top), TwipsToPixels(Width),
                TwipsToPixels(Height)};
    }
};

enum class ControlKind { kCommandButton, kLabel, kFrame, kPictureBox, kFolderList, kFileList };

enum class TextAlign { kLeft, kCentre, kRight };

struct ControlLayout {
    std::string Name;  // "cmdStart"; an element of a control array is "pic2D(1)"
    ControlKind Kind = ControlKind::kLabel;
    std::string Caption;    // buttons, labels, frames; the pattern of a file list
    TwipsRect Bounds;       // inside the container's client area
    std::string Container;  // the name of the frame that holds it; "" = the window
    bool Default = false;   // the window's default button (Enter)
    bool Cancel = false;    // the window's cancel button (Escape)
    bool Visible = true;
    TextAlign Align = TextAlign::kLeft;  // labels
    // A label whose text may be taller than it: it scrolls (a scroll bar, the
    // wheel over it, and the arrow, page, Home and End keys).
    bool Scrolls = false;
};

// A menu item; a caption of "-" is a separator. Top-level items hold the rest.
struct MenuLayout {
    std::string Name;
    std::string Caption;
    std::string Shortcut;  // the keys shown beside the caption, e.g. "Ctrl+S"
    std::vector<MenuLayout> Items;
};

struct FormLayout {
    std::string Name;     // "frmSelectMap"
    std::string Caption;  // the title bar
    // The designed size. The window system draws its frame around the client
    // area, so the client area gets this size (plus the menu bar's height).
    int WidthTwips = 0, HeightTwips = 0;
    bool Resizable = false;
    bool MinimiseButton = false;
    std::vector<ControlLayout> Controls;
    std::vector<MenuLayout> Menus;
};

}  // namespace vimblo
