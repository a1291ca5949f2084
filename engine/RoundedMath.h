// Sine and hypotenuse rounded to the nearest double, the same bits on every
// build: the C libraries differ in the last bit of these (glibc even between
// processors with and without fused multiply-add), and the game's positions
// go through them. Computed in double-double arithmetic from IEEE additions
// and products alone (RoundedMath.cpp, compiled without contraction).
#pragma once

namespace vimblo {

// sin(x) rounded to the nearest double (NaN for an infinity or a NaN).
double RoundedSin(double x);

// sqrt(x^2 + y^2) without overflow or underflow on the way, rounded to the
// nearest double (infinity when either is infinite, else NaN with a NaN).
double RoundedHypot(double x, double y);

}  // namespace vimblo
