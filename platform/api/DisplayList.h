// What a picture box shows: a list of drawing commands that the code's drawing
// procedures append to and the window replays every frame. Pure data, so a
// test reads what was drawn without any window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

struct DrawCommand {
    enum Kind { kFilledBox, kLine, kCircle, kText, kPicture } kind = kLine;
    // Pixel coordinates inside the box: a box from (x1, y1) to (x2, y2), a line
    // from (x1, y1) to (x2, y2), a circle at (x1, y1) of radius r, text or a
    // picture placed at (x1, y1) (a picture stretched to (x2, y2) when given).
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;
    uint32_t colour = 0;  // 0x00BBGGRR, as the window system's colours
    int penWidth = 1;
    std::string text;      // kText
    uint32_t picture = 0;  // kPicture: a picture handle of the forms layer
};

class DisplayList {
  public:
    std::vector<DrawCommand> Commands;
    // The print position of the next text line, in pixels.
    float CurrentX = 0, CurrentY = 0;
    int DrawWidth = 1;

    void Cls() {
        Commands.clear();
        CurrentX = CurrentY = 0;
    }
    void FilledBox(float x1, float y1, float x2, float y2, uint32_t colour) {
        Commands.push_back({DrawCommand::kFilledBox, x1, y1, x2, y2, 0, colour, DrawWidth, {}, 0});
    }
    void Line(float x1, float y1, float x2, float y2, uint32_t colour) {
        Commands.push_back({DrawCommand::kLine, x1, y1, x2, y2, 0, colour, DrawWidth, {}, 0});
    }
    void Circle(float x, float y, float r, uint32_t colour) {
        Commands.push_back({DrawCommand::kCircle, x, y, 0, 0, r, colour, DrawWidth, {}, 0});
    }
    // Prints a line of text at the print position and moves it down a line.
    void Print(const std::string& text, uint32_t colour, float lineHeight) {
        Commands.push_back(
            {DrawCommand::kText, CurrentX, CurrentY, 0, 0, 0, colour, DrawWidth, text, 0});
        CurrentY += lineHeight;
    }
    void Picture(uint32_t picture, float x1, float y1, float x2, float y2) {
        Commands.push_back({DrawCommand::kPicture, x1, y1, x2, y2, 0, 0, DrawWidth, {}, picture});
    }
};

// Colours as the window system gives them: 0x00BBGGRR.
constexpr uint32_t RGB(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

}  // namespace vimblo
