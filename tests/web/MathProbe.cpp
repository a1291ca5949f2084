// Prints the engine's sines and hypotenuses (engine/RoundedMath.h) of the
// game's kinds of arguments as bits and hashes: built natively and for node,
// the two outputs are the same bytes. The table holds angles of the replays
// where glibc and emscripten's C library round the other way; the sweeps
// cover every angle step of 1080/2^20 degrees from -360 (both of the
// heading's sines), far arguments and displacements.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/RoundedMath.h"
#include "engine/modVimblo.h"

using namespace vimblo;

namespace {

uint64_t Bits(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

struct Hash {
    uint64_t Value = 1469598103934665603u;  // FNV-1a
    void Add(double d) {
        const uint64_t bits = Bits(d);
        for (int i = 0; i < 8; ++i) {
            Value ^= (bits >> (8 * i)) & 0xff;
            Value *= 1099511628211u;
        }
    }
};

}  // namespace

int main() {
    const double angles[] = {-150.0, -111.0, -51.0, -19.0, -11.5, 11.5,
                             19.0,   51.0,   111.0, 130.0, 150.0, 330.0};
    for (double a : angles)
        std::printf("sin(%.17g deg) = %016" PRIx64 "\n", a, Bits(SinDegrees(a)));
    const double pairs[][2] = {
        {3, 4}, {2.5, 1000.25}, {0.1, 0.2}, {1e200, 1.5e200}, {1e-310, 3e-310}};
    for (const auto& p : pairs)
        std::printf("hypot(%.17g, %.17g) = %016" PRIx64 "\n", p[0], p[1],
                    Bits(RoundedHypot(p[0], p[1])));

    Hash game;
    for (int i = 0; i < (1 << 20); ++i) {
        const float degrees = float(-360.0 + i * (1080.0 / (1 << 20)));
        game.Add(SinDegrees(degrees));
        game.Add(SinDegrees(90.0 - double(degrees)));
    }
    std::printf("game angles: %016" PRIx64 "\n", game.Value);
    Hash far;
    for (int e = 0; e < 1024; e += 8)
        for (int i = 0; i < 512; ++i)
            far.Add(RoundedSin(std::ldexp(1 + i / 512.0 + 1e-9, e)));
    std::printf("far arguments: %016" PRIx64 "\n", far.Value);
    Hash moves;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            moves.Add(
                RoundedHypot(double(float(i * 37.25 + 0.125)), double(float(j * 0.0625 - 7.5))));
    std::printf("displacements: %016" PRIx64 "\n", moves.Value);
}
