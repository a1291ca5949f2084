// A small seeded generator and tileable value noise for the generated assets.
// Everything is integer hashing and plain arithmetic, so the same seed gives
// the same bytes on every run.
#pragma once

#include <cmath>
#include <cstdint>

namespace vimblo {

// SplitMix64: tiny, fast and fully specified (unlike the standard
// distributions, whose results vary between library versions).
class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

    // Uniform integer in 0..n-1 (n > 0).
    int Below(int n) { return int(Next() % uint64_t(n)); }

  private:
    uint64_t state_;
};

// Value noise on a lattice of `cells` x `cells` that wraps, so a texture made
// from it tiles without seams. Coordinates are in turns: [0, 1) covers one tile.
class TileableNoise {
  public:
    TileableNoise(uint64_t seed, int cells) : seed_(seed), cells_(cells) {}

    double At(double u, double v) const {
        double x = u * cells_, y = v * cells_;
        double fx = std::floor(x), fy = std::floor(y);
        int ix = int(fx), iy = int(fy);
        double tx = Smooth(x - fx), ty = Smooth(y - fy);
        double a = Lattice(ix, iy), b = Lattice(ix + 1, iy);
        double c = Lattice(ix, iy + 1), d = Lattice(ix + 1, iy + 1);
        double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
        return top + (bottom - top) * ty;  // 0..1
    }

    // Several octaves, each twice as fine and half as strong; 0..1.
    double Fractal(double u, double v, int octaves) const {
        double sum = 0, weight = 0, amp = 1;
        for (int o = 0; o < octaves; ++o) {
            TileableNoise octave(seed_ + uint64_t(o) * 7919, cells_ << o);
            sum += amp * octave.At(u, v);
            weight += amp;
            amp *= 0.5;
        }
        return sum / weight;
    }

  private:
    static double Smooth(double t) { return t * t * (3 - 2 * t); }

    double Lattice(int ix, int iy) const {
        uint64_t x = uint64_t(((ix % cells_) + cells_) % cells_);
        uint64_t y = uint64_t(((iy % cells_) + cells_) % cells_);
        SeededRandom r(seed_ ^ (x * 0x100000001B3ull) ^ (y * 0xC2B2AE3D27D4EB4Full));
        return r.Uniform();
    }

    uint64_t seed_;
    int cells_;
};

}  // namespace vimblo
