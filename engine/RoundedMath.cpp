// [SECTION] Double-double arithmetic
// [SECTION] Reduction modulo pi/2
// [SECTION] Sine
// [SECTION] Hypotenuse
#include "engine/RoundedMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vimblo {

namespace {

// [SECTION] Double-double arithmetic
//
// Error-free sums and products (Knuth, Dekker) and the double-double
// operations on them. Every step is one rounded IEEE operation, so the
// results do not depend on the compiler or the processor as long as nothing
// fuses a product into a sum (the file is compiled with -ffp-contract=off).

// A value as the unevaluated sum Hi + Lo, |Lo| <= half an ulp of Hi.
struct DD {
    double Hi = 0, Lo = 0;
};

DD TwoSum(double a, double b) {
    double s = a + b;
    double bb = s - a;
    return DD{s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| (or a == 0).
DD FastTwoSum(double a, double b) {
    double s = a + b;
    return DD{s, b - (s - a)};
}

// Splits a into halves of 26 bits that multiply exactly (|a| < 2^995).
void Split(double a, double& hi, double& lo) {
    double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

DD TwoProduct(double a, double b) {
    double p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    return DD{p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD a, DD b) {
    DD s = TwoSum(a.Hi, b.Hi);
    DD t = TwoSum(a.Lo, b.Lo);
    s.Lo += t.Hi;
    s = FastTwoSum(s.Hi, s.Lo);
    s.Lo += t.Lo;
    return FastTwoSum(s.Hi, s.Lo);
}

DD Add(DD a, double b) {
    DD s = TwoSum(a.Hi, b);
    s.Lo += a.Lo;
    return FastTwoSum(s.Hi, s.Lo);
}

DD Multiply(DD a, DD b) {
    DD p = TwoProduct(a.Hi, b.Hi);
    p.Lo += a.Hi * b.Lo + a.Lo * b.Hi;
    return FastTwoSum(p.Hi, p.Lo);
}

// [SECTION] Reduction modulo pi/2
//
// x = (k + f) pi/2 with |f| <= 1/2: the fraction f of x * 2/pi comes from a
// window of 256 bits of 2/pi, multiplied by x's 53-bit integer significand in
// integers (the bits of 2/pi before the window only add multiples of 4 to the
// product, the bits after it less than 2^-200). Exact up to the window's
// end, so an x close to a multiple of pi/2 keeps all its digits.

// The bits of 2/pi after the binary point, after 64 zero bits: bit j (from
// the top of word 0) is bit j - 63 after the point.
constexpr uint32_t kTwoOverPi[] = {
    0x00000000, 0x00000000, 0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599,
    0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c,
    0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484, 0xe99c7026, 0xb45f7e41, 0x3991d639,
    0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f, 0xef2f118b, 0x5a0a6d1f,
    0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b, 0x3d0739f7,
    0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d,
};

constexpr DD kHalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// x finite, x >= pi/4. Returns k mod 4; r = f pi/2.
int ReduceHalfPi(double x, DD& r) {
    // x = significand 2^e (x is normal: x >= pi/4).
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t significand = (bits & 0xfffffffffffffu) | (uint64_t(1) << 52);
    const int e = int(bits >> 52) - 1075;
    // The window starts at bit s = e - 1 after the point: the bits before it
    // are worth 4 or more once multiplied by significand 2^e.
    const int start = e - 1 + 63;
    const int word = start / 32, shift = start % 32;
    uint32_t w[8];  // the window, least significant first
    for (int i = 0; i < 8; ++i) {
        const uint32_t a = kTwoOverPi[word + 7 - i];
        const uint32_t b = kTwoOverPi[word + 8 - i];
        w[i] = shift == 0 ? a : uint32_t(a << shift) | uint32_t(b >> (32 - shift));
    }
    // The product modulo 2^256: y 2^254 with y = x 2/pi modulo 4.
    const uint64_t m0 = significand & 0xffffffffu, m1 = significand >> 32;
    uint32_t p[8] = {};
    uint64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t t = carry + m0 * w[i] + p[i];
        p[i] = uint32_t(t);
        carry = t >> 32;
    }
    carry = 0;
    for (int i = 0; i + 1 < 8; ++i) {
        uint64_t t = carry + m1 * w[i] + p[i + 1];
        p[i + 1] = uint32_t(t);
        carry = t >> 32;
    }
    int k = int(p[7] >> 30);
    p[7] &= 0x3fffffffu;
    bool negative = false;
    if (p[7] & 0x20000000u) {
        // f >= 1/2: the next multiple, and 1 - f (2^254 minus the bits).
        k = (k + 1) & 3;
        negative = true;
        uint64_t borrow = 0;
        for (int i = 0; i < 8; ++i) {
            const uint64_t t = (i == 7 ? (uint64_t(1) << 30) : 0) - uint64_t(p[i]) - borrow;
            p[i] = uint32_t(t);
            borrow = (t >> 32) & 1;
        }
    }
    // f = sum of p[i] 2^(32 i - 254); each term exact.
    DD f;
    double scale = 0x1p-30;
    for (int i = 7; i >= 0; --i, scale *= 0x1p-32)
        f = Add(f, double(p[i]) * scale);
    r = Multiply(f, kHalfPi);
    if (negative)
        r = DD{-r.Hi, -r.Lo};
    return k;
}

// [SECTION] Sine
//
// Taylor series on |r| <= pi/4 (plus rounding): the terms down to 2^-47 of
// the result in double-double, the smaller ones in double.

// 1/n! for n = 0 .. 29.
constexpr DD kInverseFactorial[] = {
    {1, 0},
    {1, 0},
    {0x1.0000000000000p-1, 0x0.0p+0},
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76},
    {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {0x1.6827863b97d97p-53, 0x1.eec01221a8b0bp-107},
    {0x1.2f49b46814157p-57, 0x1.2650f61dbdcb4p-112},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {0x1.0ce396db7f853p-70, -0x1.aebcdbd20331cp-124},
    {0x1.761b41316381ap-75, -0x1.3423c7d91404fp-130},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {0x1.88e85fc6a4e5ap-89, -0x1.71c37ebd16540p-143},
    {0x1.d1ab1c2dccea3p-94, 0x1.054d0c78aea14p-149},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
    {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157},
};

// sum over n = first, first + 2, .. 29 of (-1)^((n - first) / 2) z^((n - first) / 2) / n!,
// the terms from n = 16 on in double.
DD Series(int first, DD z) {
    const int last = first == 0 ? 28 : 29;
    double tail = 0;
    int n = last;
    for (; n >= 16; n -= 2)
        tail = (((n - first) / 2) % 2 ? -kInverseFactorial[n].Hi : kInverseFactorial[n].Hi) +
               z.Hi * tail;
    DD sum = DD{tail, 0};
    for (; n >= first; n -= 2) {
        const DD c = kInverseFactorial[n];
        sum = Add(Multiply(sum, z), ((n - first) / 2) % 2 ? DD{-c.Hi, -c.Lo} : c);
    }
    return sum;
}

DD SinSmall(DD r) {
    return Multiply(Series(1, Multiply(r, r)), r);
}

DD CosSmall(DD r) {
    return Series(0, Multiply(r, r));
}

double SeriesSin(double x) {
    const double a = std::fabs(x);
    DD s;
    if (a <= 0.785) {
        s = SinSmall(DD{a, 0});
    } else {
        DD r;
        const int k = ReduceHalfPi(a, r);
        s = k % 2 ? CosSmall(r) : SinSmall(r);
        if (k >= 2)
            s = DD{-s.Hi, -s.Lo};
    }
    return x < 0 ? -s.Hi : s.Hi;
}

// The sines a thread computed last, by the argument's bits. The game asks
// for few angles again and again (headings, the view's yaw and pitch), and
// the series costs about twenty library sines; a cached value is the value
// the series gave, so the results are the same with or without the table.
// A slot that was never written holds sin(+0) = +0, which is right too.
struct SinMemo {
    uint64_t Bits[1024] = {};
    double Value[1024] = {};
};
thread_local SinMemo sinMemo;

}  // namespace

double RoundedSin(double x) {
    if (!std::isfinite(x))
        return x - x;
    // Below 2^-26, x^3/6 is under a quarter of x's ulp: sin x rounds to x.
    if (std::fabs(x) < 0x1p-26)
        return x;
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const size_t slot = size_t((bits * 0x9E3779B97F4A7C15ull) >> 54);
    if (sinMemo.Bits[slot] == bits)
        return sinMemo.Value[slot];
    const double s = SeriesSin(x);
    sinMemo.Bits[slot] = bits;
    sinMemo.Value[slot] = s;
    return s;
}

// [SECTION] Hypotenuse

double RoundedHypot(double x, double y) {
    if (std::isinf(x) || std::isinf(y))
        return INFINITY;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    double big = std::fabs(x), small = std::fabs(y);
    if (big < small)
        std::swap(big, small);
    // sqrt(big^2 + small^2) = big (1 + 2^-121 at most): rounds to big.
    if (small == 0 || small < big * 0x1p-60)
        return big;
    // Scaled by a power of two so that the squares neither overflow nor
    // lose bits below the smallest normal number.
    int e = 0;
    std::frexp(big, &e);
    big = std::ldexp(big, -e);
    small = std::ldexp(small, -e);
    const DD sum = Add(TwoProduct(big, big), TwoProduct(small, small));
    // One Newton step from the root of the leading part.
    const double root = std::sqrt(sum.Hi);
    const DD square = TwoProduct(root, root);
    const double correction = (((sum.Hi - square.Hi) - square.Lo) + sum.Lo) / (2 * root);
    const DD h = FastTwoSum(root, correction);
    return std::ldexp(h.Hi, e);
}

}  // namespace vimblo
