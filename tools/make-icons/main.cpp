// make-icons DIR: the desktop icons of the game and the editor, drawn here as
// 64 x 64 PNG files (vimblo-game.png, vimblo-editor.png) for the .deb package.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/ImageFiles.h"

namespace vimblo {
namespace {

constexpr int kSize = 64;

struct Canvas {
    Image image;
    Canvas() {
        image.Width = image.Height = kSize;
        image.Rgba.assign(size_t(kSize) * kSize * 4, 0);
    }
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return;
        uint8_t* p = &image.Rgba[(size_t(y) * kSize + size_t(x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    // A disc of radius r with a one-pixel soft edge.
    void Disc(double cx, double cy, double r, uint8_t cr, uint8_t cg, uint8_t cb) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
                if (cover > 0)
                    Put(x, y, cr, cg, cb, uint8_t(cover * 255));
            }
        }
    }
};

// The game: a blue sky over a brick floor running to the horizon, and the
// crosshair.
Image GameIcon() {
    Canvas c;
    for (int y = 2; y < kSize - 2; ++y) {
        for (int x = 2; x < kSize - 2; ++x) {
            if (y < 38) {
                c.Put(x, y, 40, 70, uint8_t(190 + y), 255);
                continue;
            }
            // Floor rows in perspective: depth 1 / (y - horizon).
            double depth = 40.0 / (y - 36);
            double u = (x - 32) * depth / 16.0;
            int row = int(std::floor(depth * 2));
            int col = int(std::floor(u + (row % 2) * 0.5));
            bool mortar =
                std::fmod(depth * 2, 1.0) < 0.12 || std::fmod(u + (row % 2) * 0.5 + 8, 1.0) < 0.08;
            uint8_t shade = uint8_t(std::min(255.0, 110 + (y - 38) * 5.0 + ((col + row) % 2) * 12));
            if (mortar)
                c.Put(x, y, 190, 180, 165);
            else
                c.Put(x, y, shade, uint8_t(shade * 0.45), uint8_t(shade * 0.3));
        }
    }
    for (int d = -10; d <= 10; ++d) {
        if (std::abs(d) < 3)
            continue;
        for (int w = -1; w <= 0; ++w) {
            c.Put(32 + d, 22 + w, 255, 255, 255);
            c.Put(32 + w, 22 + d, 255, 255, 255);
        }
    }
    return c.image;
}

// The editor: a grid with a selected quad, red outline and white corners.
Image EditorIcon() {
    Canvas c;
    for (int y = 2; y < kSize - 2; ++y) {
        for (int x = 2; x < kSize - 2; ++x) {
            bool line = (x % 8 == 0) || (y % 8 == 0);
            c.Put(x, y, line ? 90 : 35, line ? 90 : 38, line ? 100 : 48);
        }
    }
    const int x0 = 16, y0 = 16, x1 = 48, y1 = 48;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            bool edge = x - x0 < 2 || x1 - x < 2 || y - y0 < 2 || y1 - y < 2;
            if (edge)
                c.Put(x, y, 230, 40, 40);
            else
                c.Put(x, y, 170, 120, 70);
        }
    }
    for (int corner = 0; corner < 4; ++corner)
        c.Disc(corner % 2 ? x1 + 0.5 : x0 + 0.5, corner / 2 ? y1 + 0.5 : y0 + 0.5, 4, 255, 255,
               255);
    return c.image;
}

}  // namespace
}  // namespace vimblo

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make-icons DIR\n", stderr);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        const vimblo::Image game = vimblo::GameIcon(), editor = vimblo::EditorIcon();
        vimblo::WritePng(dir + "/vimblo-game.png", game.Width, game.Height, game.Rgba);
        vimblo::WritePng(dir + "/vimblo-editor.png", editor.Width, editor.Height, editor.Rgba);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
