/*
 * Paints the level and tiger textures pixel by pixel and turns a finished picture into the bytes
 * of a BMP. MakeLevelTextures and MakeTigerTextures call one painter per texture and pair each
 * result with the name found under its slot constant. A painter builds its own image, and any
 * noise and random source it needs, from fixed numbers, so no painter relies on another having
 * run. The base pattern comes from a pixel's position inside its block, plank or plate, and
 * details such as scratches, rivets and grass blades are then painted over it, so the order of
 * those passes shows. EncodeBmp stands apart: it takes any RgbImage and returns the bytes to its
 * caller.
 */
#include "tools/make-assets/Bitmaps.h"

#include <algorithm>
#include <cmath>

#include "tools/make-assets/Random.h"

namespace vimblo {

namespace {

constexpr double kTau = 6.283185307179586;

// Appends the low byte first by shifting, so the result does not depend on the byte order of the
// machine: 54 in 4 bytes gives 54, 0, 0, 0. The count must not exceed 4, because a 32-bit value
// can't be shifted by 32 or more.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Rounds first, then limits to 0..255, so 300.2 gives 255 and -3 gives 0 instead of wrapping in
// the cast. The bounds are long because lround returns long and std::clamp needs one common type.
uint8_t Clamp8(double v) {
    return uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

// Scales each channel on its own: {128, 126, 120} at 1.18 becomes {151, 149, 142}. A channel that
// reaches 255 stops there while the others go on growing, so strong factors shift bright colours
// towards white.
Rgb Shade(Rgb c, double factor, double add = 0) {
    return {Clamp8(c.R * factor + add), Clamp8(c.G * factor + add), Clamp8(c.B * factor + add)};
}

// Linear blend, a at t = 0 and b at t = 1. A t outside that range extrapolates until Clamp8 stops
// it.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {Clamp8(a.R + (b.R - a.R) * t), Clamp8(a.G + (b.G - a.G) * t),
            Clamp8(a.B + (b.B - a.B) * t)};
}

// Stone blocks in courses offset by half a block, with dark joints and a
// bevel: light upper-left edges, dark lower-right edges.
RgbImage StoneFloor() {
    // The size must be a multiple of the block, and the number of courses even (here 4), so that
    // the half-block offset still alternates where the bottom edge meets the top of the next tile.
    constexpr int kSize = 128, kBlock = 32;
    RgbImage img(kSize, kSize);
    TileableNoise grain(11, 8);
    SeededRandom tone(12);
    // One tone per block, drawn before the pixel loop so that all pixels of a block share it. The
    // 4 is kSize / kBlock and must change with them.
    double blockTone[4][4];
    for (auto& row : blockTone)
        for (double& t : row)
            t = tone.Range(0.8, 1.15);
    for (int y = 0; y < kSize; ++y) {
        int course = y / kBlock;
        int shift = (course % 2) * (kBlock / 2);
        for (int x = 0; x < kSize; ++x) {
            // Wrapping keeps a block cut by the right edge whole: in course 1, x = 120 gives bx =
            // 8 and x = 0 gives bx = 16, both in block 0 with the same tone.
            int bx = (x + shift) % kSize;
            int inX = bx % kBlock, inY = y % kBlock;
            double n = grain.Fractal(x / double(kSize), y / double(kSize), 3);
            Rgb base = Shade({128, 126, 120}, blockTone[course][bx / kBlock] * (0.8 + 0.4 * n));
            // The first match wins: joint, then light edge, then dark edge. At a corner such as
            // inX = 31, inY = 2 the light edge is kept. The joint lies only on a block's top and
            // left, since the next block's joint closes the other two sides.
            if (inX < 2 || inY < 2) {
                base = Shade({58, 56, 52}, 0.9 + 0.2 * n);
            } else if (inX < 4 || inY < 4) {
                base = Shade(base, 1.18);
            } else if (inX >= kBlock - 2 || inY >= kBlock - 2) {
                base = Shade(base, 0.75);
            }
            img.At(x, y) = base;
        }
    }
    return img;
}

// Running-bond bricks 32 x 16 with light mortar.
RgbImage BrickWall() {
    constexpr int kSize = 128, kW = 32, kH = 16, kMortar = 2;
    RgbImage img(kSize, kSize);
    TileableNoise grain(21, 16);
    SeededRandom tone(22);
    // One tone per brick, 8 rows of 4; the even row count lets the half-brick shift continue
    // across the top and bottom edges.
    double brickTone[kSize / kH][kSize / kW];
    for (auto& row : brickTone)
        for (double& t : row)
            t = tone.Range(0.82, 1.12);
    for (int y = 0; y < kSize; ++y) {
        int row = y / kH;
        int shift = (row % 2) * (kW / 2);
        for (int x = 0; x < kSize; ++x) {
            int bx = (x + shift) % kSize;
            double n = grain.Fractal(x / double(kSize), y / double(kSize), 3);
            Rgb c;
            if (bx % kW < kMortar || y % kH < kMortar) {
                c = Shade({186, 180, 168}, 0.9 + 0.2 * n);
            } else {
                c = Shade({156, 62, 40}, brickTone[row][bx / kW] * (0.78 + 0.44 * n));
                // The lowest pixel row of a brick is darkened, as a shadow above the mortar that
                // starts the next row.
                if (y % kH == kH - 1)
                    c = Shade(c, 0.8);
            }
            img.At(x, y) = c;
        }
    }
    return img;
}

// Vertical planks with wavy grain, knots and dark gaps between the boards.
RgbImage Wood() {
    constexpr int kSize = 128, kPlank = 32;
    RgbImage img(kSize, kSize);
    TileableNoise warp(31, 4);
    TileableNoise fine(32, 32);
    SeededRandom tone(33);
    // A separate phase per plank keeps the grain of neighbouring boards from lining up.
    double plankTone[kSize / kPlank], plankPhase[kSize / kPlank];
    for (int i = 0; i < kSize / kPlank; ++i) {
        plankTone[i] = tone.Range(0.85, 1.1);
        plankPhase[i] = tone.Range(0, kTau);
    }
    const Rgb dark{104, 62, 28}, light{176, 118, 62};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int plank = x / kPlank;
            double u = x / double(kSize), v = y / double(kSize);
            double bend = 6.0 * warp.Fractal(u, v, 2);
            // The 0.9 is radians per pixel, so a ring repeats about every 7 pixels. Adding bend to
            // the position pushes the rings sideways by an amount that varies along the board,
            // which makes them wavy.
            double rings = 0.5 + 0.5 * std::sin((x % kPlank + bend) * 0.9 + plankPhase[plank]);
            // Squaring rings narrows the light bands and widens the dark ones. The three weights
            // add up to 1, so t stays within dark and light as long as the noise stays within
            // 0..1.
            double t = 0.25 + 0.55 * rings * rings + 0.2 * fine.At(u, v);
            Rgb c = Shade(Mix(dark, light, t), plankTone[plank]);
            // The last column of one board and the first of the next make a gap 2 pixels wide,
            // also across the tile edge, where columns 127 and 0 meet.
            if (x % kPlank == 0 || x % kPlank == kPlank - 1)
                c = {48, 28, 14};
            img.At(x, y) = c;
        }
    }
    return img;
}

// Brushed metal plates 64 x 64 with bevelled seams and a rivet near each
// corner of each plate.
RgbImage Metal() {
    constexpr int kSize = 128, kPlate = 64;
    RgbImage img(kSize, kSize);
    TileableNoise brush(41, 4);
    SeededRandom scratch(42);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Streaks along x: the noise varies slowly along x and fast along y.
            double n = brush.Fractal(x / double(kSize) * 0.25, y / double(kSize) * 4, 2);
            Rgb c = Shade({132, 138, 148}, 0.88 + 0.22 * n);
            int px = x % kPlate, py = y % kPlate;
            if (px < 2 || py < 2) {
                c = {62, 64, 72};
            } else if (px < 4 || py < 4) {
                c = Shade(c, 1.22);
            } else if (px >= kPlate - 2 || py >= kPlate - 2) {
                c = Shade(c, 0.7);
            }
            img.At(x, y) = c;
        }
    }
    // Scratches come after the plates, so they cross seams, and before the rivets, which cover
    // them. Each one brightens what is already there, so crossing scratches add up.
    for (int i = 0; i < 40; ++i) {
        int x = scratch.Below(kSize), y = scratch.Below(kSize), len = 6 + scratch.Below(10);
        for (int k = 0; k < len; ++k)
            img.Wrapped(x + k, y) = Shade(img.Wrapped(x + k, y), 1.12);
    }
    constexpr int kInset = 9, kRadius = 3;
    for (int plateY = 0; plateY < kSize; plateY += kPlate) {
        for (int plateX = 0; plateX < kSize; plateX += kPlate) {
            for (int corner = 0; corner < 4; ++corner) {
                // The low bit of corner picks left or right and the high bit top or bottom: corner
                // 2 gives offsets 9 and 55. The loops reach 4 pixels from the centre, so they stay
                // inside the plate and At needs no wrapping.
                int cx = plateX + (corner % 2 ? kPlate - kInset : kInset);
                int cy = plateY + (corner / 2 ? kPlate - kInset : kInset);
                for (int dy = -kRadius - 1; dy <= kRadius + 1; ++dy) {
                    for (int dx = -kRadius - 1; dx <= kRadius + 1; ++dx) {
                        double d = std::sqrt(double(dx * dx + dy * dy));
                        if (d > kRadius + 0.5)
                            continue;
                        // Lit from the upper left: brighter there, a shadow ring below right.
                        double light = 1.0 - 0.12 * (dx + dy);
                        // Distances above 2.5 and up to 3.5 form the dark rim; the rest is the lit
                        // head. At dx = dy = -1 the light is 1.24, which turns 170 into 211.
                        Rgb c = d > kRadius - 0.5 ? Rgb{70, 72, 80} : Shade({170, 174, 182}, light);
                        img.At(cx + dx, cy + dy) = c;
                    }
                }
            }
        }
    }
    return img;
}

// Green noise with short blades in lighter and darker greens.
RgbImage Grass() {
    constexpr int kSize = 128;
    RgbImage img(kSize, kSize);
    TileableNoise patches(51, 8);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double n = patches.Fractal(x / double(kSize), y / double(kSize), 4);
            img.At(x, y) = Mix({44, 96, 30}, {96, 150, 52}, n);
        }
    }
    SeededRandom blades(52);
    for (int i = 0; i < 900; ++i) {
        int x = blades.Below(kSize), y = blades.Below(kSize);
        int len = 3 + blades.Below(6);
        int lean = blades.Below(3) - 1;
        Rgb c = blades.Below(2) ? Rgb{120, 176, 66} : Rgb{30, 70, 22};
        for (int k = 0; k < len; ++k) {
            // Blades grow upwards, as rows count down the image, and lean one column for every
            // three pixels. Wrapped carries a blade over the edge to the opposite side, which
            // keeps the tile seamless.
            Rgb& p = img.Wrapped(x + (lean * k) / 3, y - k);
            // Blending 60% in place lets overlapping blades build up: two of the same colour cover
            // about 84% of the ground.
            p = Mix(p, c, 0.6);
        }
    }
    return img;
}

// Nearly black rock for the bottom of the pit.
RgbImage PitFloor() {
    constexpr int kSize = 64;
    RgbImage img(kSize, kSize);
    TileableNoise rock(61, 8);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double n = rock.Fractal(x / double(kSize), y / double(kSize), 4);
            // The base colour is already dark; at n = 0.5 the factor is 0.95 and red 46 becomes
            // 44.
            img.At(x, y) = Shade({46, 40, 36}, 0.5 + 0.9 * n);
        }
    }
    return img;
}

// Orange fur with eight wavy black stripes across u (the mesh maps u along
// the body, the legs and the tail, so the stripes ring them).
RgbImage TigerStripes() {
    constexpr int kSize = 128;
    RgbImage img(kSize, kSize);
    TileableNoise fur(71, 16);
    TileableNoise wobble(72, 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double u = x / double(kSize), v = y / double(kSize);
            double n = fur.Fractal(u, v, 3);
            // The 8 must stay a whole number, or the stripes would not meet where u wraps from 1
            // to 0. One stripe period is 16 pixels, so the sine term sways the stripes by about 2
            // pixels, twice down the image.
            double phase = 8 * u + 0.35 * wobble.Fractal(u, v, 2) + 0.12 * std::sin(kTau * 2 * v);
            double s = std::sin(kTau * phase);
            Rgb c = Shade({232, 128, 28}, 0.85 + 0.3 * n);
            // The sine is above 0.55 for about 31% of a period, so a stripe is roughly 5 of 16
            // pixels wide.
            if (s > 0.55)
                c = Shade({24, 16, 10}, 0.8 + 0.4 * n);
            img.At(x, y) = c;
        }
    }
    return img;
}

// Cream-white fur for the belly, muzzle and paws.
RgbImage TigerFur() {
    constexpr int kSize = 64;
    RgbImage img(kSize, kSize);
    TileableNoise fur(81, 16);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            img.At(x, y) = Shade({238, 232, 214}, 0.88 + 0.14 * fur.Fractal(x / 64.0, y / 64.0, 2));
        }
    }
    return img;
}

// An amber eye with a slit pupil and a highlight on a dark ground.
RgbImage TigerEye() {
    constexpr int kSize = 64;
    RgbImage img(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The half pixel puts the centre between pixels 31 and 32, which makes the eye
            // symmetric. The 32 is half of kSize.
            double dx = x + 0.5 - 32, dy = y + 0.5 - 32;
            double r = std::sqrt(dx * dx + dy * dy);
            Rgb c{28, 22, 18};
            if (r < 26)
                c = Mix({236, 186, 40}, {170, 96, 16}, r / 26);
            // The pupil is an ellipse with half-width 5 and half-height 24; at dy = 12 its
            // half-width is about 4.3. The max keeps the square root from a negative number above
            // and below it, where the width becomes 0 and no pixel matches.
            if (std::fabs(dx) < 5 * std::sqrt(std::max(0.0, 1 - (dy * dy) / (24.0 * 24.0)))) {
                if (r < 26)
                    c = {8, 6, 4};
            }
            // Tested last, so the highlight, a disc of radius 4 up and left of the centre, covers
            // iris and pupil.
            if ((dx + 10) * (dx + 10) + (dy + 10) * (dy + 10) < 16)
                c = {250, 250, 240};
            img.At(x, y) = c;
        }
    }
    return img;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const RgbImage& image) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const uint32_t rowBytes = (uint32_t(image.Width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * uint32_t(image.Height);
    // The two headers are 14 and 40 bytes, so the pixels start at byte 54. The fields below must
    // be written in exactly this order and size to fill them.
    const uint32_t offset = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(offset + pixelBytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + pixelBytes, 4);
    PutLe(out, 0, 4);  // two reserved words
    PutLe(out, offset, 4);
    // BITMAPINFOHEADER: positive height, so the rows are stored bottom-up.
    PutLe(out, 40, 4);
    PutLe(out, uint32_t(image.Width), 4);
    PutLe(out, uint32_t(image.Height), 4);
    PutLe(out, 1, 2);   // planes
    PutLe(out, 24, 2);  // bits per pixel
    PutLe(out, 0, 4);   // BI_RGB, uncompressed
    PutLe(out, pixelBytes, 4);
    PutLe(out, 2835, 4);  // 72 dots per inch, in pixels per metre
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);  // no palette
    PutLe(out, 0, 4);
    // Starts with the last image row to match the positive height in the header; each pixel goes
    // out as blue, green, red.
    for (int y = image.Height - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width; ++x) {
            const Rgb& p = image.At(x, y);
            out.push_back(p.B);
            out.push_back(p.G);
            out.push_back(p.R);
        }
        for (uint32_t pad = uint32_t(image.Width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

std::vector<NamedBitmap> MakeLevelTextures() {
    std::vector<NamedBitmap> out;
    out.push_back({kLevelTextureNames[kSlotStone], StoneFloor()});
    out.push_back({kLevelTextureNames[kSlotBrick], BrickWall()});
    out.push_back({kLevelTextureNames[kSlotWood], Wood()});
    out.push_back({kLevelTextureNames[kSlotMetal], Metal()});
    out.push_back({kLevelTextureNames[kSlotGrass], Grass()});
    out.push_back({kLevelTextureNames[kSlotPit], PitFloor()});
    return out;
}

std::vector<NamedBitmap> MakeTigerTextures() {
    std::vector<NamedBitmap> out;
    out.push_back({kTigerTextureNames[kTigerStripes], TigerStripes()});
    out.push_back({kTigerTextureNames[kTigerFur], TigerFur()});
    out.push_back({kTigerTextureNames[kTigerEye], TigerEye()});
    return out;
}

}  // namespace vimblo
