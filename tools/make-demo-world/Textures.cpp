// Texture images: periodic value noise shaped into bark, planks, stone blocks, roof tiles and so
// on. Every texture tiles seamlessly because the noise lattice wraps at the image size.
#include "tools/make-demo-world/Textures.h"

#include <cmath>

namespace demo {

namespace {

// Wraps both indices into the period, which makes the noise tile. C++ keeps the sign of the
// dividend in %, hence the second step: with pu = 8, i = -1 gives -1, then 7, and i = 8 gives 0.
// The shift and the division by 2^53 turn the hash into a fraction that a double holds exactly. pu
// and pv must not be 0.
double Lattice(std::uint64_t seed, int i, int j, int pu, int pv) {
  i = ((i % pu) + pu) % pu;
  j = ((j % pv) + pv) % pv;
  return static_cast<double>(HashLattice(seed, i, j) >> 11) / 9007199254740992.0;
}

// Periodic value noise in [0, 1) with `pu` lattice cells across the unit square along u and
// `pv` along v; stretched noise keeps whole cell counts on both axes so that it still wraps.
double PeriodicNoise(std::uint64_t seed, double u, double v, int pu, int pv) {
  double x = u * pu, y = v * pv;
  int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  double fx = x - i, fy = y - j;
  // The curve 3t^2 - 2t^3 has zero slope at 0 and 1, so neighbouring cells join without a visible
  // crease.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // In the last column i + 1 equals pu and wraps to lattice column 0, so the right edge blends
  // towards the values the left edge starts with.
  double a = Lattice(seed, i, j, pu, pv), b = Lattice(seed, i + 1, j, pu, pv);
  double c = Lattice(seed, i, j + 1, pu, pv), d = Lattice(seed, i + 1, j + 1, pu, pv);
  return Mix(Mix(a, b, fx), Mix(c, d, fx), fy);
}

double PeriodicNoise(std::uint64_t seed, double u, double v, int period) {
  return PeriodicNoise(seed, u, v, period, period);
}

// Adds octaves of half the strength and twice the cell count; whole counts keep every octave
// periodic. Dividing by the summed strengths (0.9375 for 4 octaves) brings the result back to the
// range of a single octave. At least one octave is needed, otherwise this is 0 / 0.
double Fbm(std::uint64_t seed, double u, double v, int basePu, int basePv, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  int pu = basePu, pv = basePv;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * PeriodicNoise(seed + o * 7919, u, v, pu, pv);
    norm += amp;
    amp *= 0.5;
    pu *= 2;
    pv *= 2;
  }
  return sum / norm;
}

double Fbm(std::uint64_t seed, double u, double v, int basePeriod, int octaves) {
  return Fbm(seed, u, v, basePeriod, basePeriod, octaves);
}

// k may exceed 1 and is not limited here; alpha is set to 1 whatever the base holds.
Rgba Shade(Rgba base, double k) { return {base.r * k, base.g * k, base.b * k, 1}; }

Rgba Texel(TextureKind kind, std::uint64_t seed, double u, double v) {
  switch (kind) {
    case TextureKind::kGroundDetail: {
      double n = Fbm(seed, u, v, 8, 5);
      double grain = PeriodicNoise(seed + 3, u, v, 64);
      double k = 0.78 + 0.22 * n + 0.08 * (grain - 0.5);
      return Shade({1, 1, 1, 1}, Clamp(k, 0.6, 1.0));
    }
    case TextureKind::kBark: {
      // Eight cells along u against two along v stretch the noise into streaks that run along v.
      double stripes = Fbm(seed, u, v, 8, 2, 4);
      double k = 0.55 + 0.6 * stripes;
      // The absolute sine repeats each time its factor of pi grows by 1, so u * 8 gives eight
      // grooves that meet at the edges, and the noise bends them.
      double groove = std::fabs(std::sin((u * 8 + stripes * 1.5) * kPi));
      k *= 0.7 + 0.3 * groove;
      return Shade(Rgb255(120, 88, 60), Clamp(k, 0.3, 1.3));
    }
    case TextureKind::kLeaves: {
      double n = Fbm(seed, u, v, 16, 4);
      double spots = PeriodicNoise(seed + 5, u, v, 32);
      double k = 0.6 + 0.6 * n + 0.2 * (spots > 0.7 ? 1 : 0);
      return Shade(Rgb255(70, 120, 50), Clamp(k, 0.4, 1.4));
    }
    case TextureKind::kWood: {
      double plank = std::floor(v * 4);
      // The plank number, 0 to 3, shifts the seed so that each plank has its own grain.
      double grain = Fbm(seed + static_cast<std::uint64_t>(plank), u, v, 2, 4, 4);
      double rings = 0.5 + 0.5 * std::sin((v * 4 - plank) * 12 + grain * 10);
      // The first twentieth of each plank is the dark gap: v = 0.26 gives 1.04, plank 1 and a
      // remainder of 0.04, so it falls in the gap.
      double gap = (v * 4 - plank) < 0.05 ? 0.45 : 1.0;
      double k =
          (0.85 + 0.25 * rings + 0.2 * (Lattice(seed, static_cast<int>(plank), 0, 4, 4) - 0.5)) *
          gap;
      return Shade(Rgb255(160, 118, 72), k);
    }
    case TextureKind::kStone: {
      double row = std::floor(v * 4);
      // Odd rows move by half a block. The row count is even, so the alternation carries on from
      // the last row to the first of the next tile.
      double offset = std::fmod(row, 2.0) * 0.5;
      double col = std::floor(u * 2 + offset);
      double fu = u * 2 + offset - col, fv = v * 4 - row;
      double mortar = (fu < 0.04 || fu > 0.96 || fv < 0.07 || fv > 0.93) ? 0.55 : 1.0;
      double tone = 0.8 + 0.3 * Lattice(seed, static_cast<int>(col), static_cast<int>(row), 8, 8);
      double n = Fbm(seed + 11, u, v, 8, 4);
      return Shade(Rgb255(150, 146, 138), tone * mortar * (0.8 + 0.4 * n));
    }
    case TextureKind::kRoof: {
      double row = std::floor(v * 8);
      double offset = std::fmod(row, 2.0) * 0.5;
      double fu = u * 8 + offset - std::floor(u * 8 + offset), fv = v * 8 - row;
      // A roof tile darkens from 1.0 to about 0.79 along v, then drops to 0.6 for the last 15
      // percent, which reads as the shadow under its edge.
      double edge = fv > 0.85 ? 0.6 : 1.0 - 0.25 * fv;
      double side = (fu < 0.05 || fu > 0.95) ? 0.7 : 1.0;
      double n = Fbm(seed, u, v, 8, 3);
      return Shade(Rgb255(150, 62, 48), edge * side * (0.85 + 0.3 * n));
    }
    case TextureKind::kPlaster: {
      double n = Fbm(seed, u, v, 4, 5);
      return Shade(Rgb255(225, 214, 190), 0.85 + 0.2 * n);
    }
    case TextureKind::kMetal: {
      double n = Fbm(seed, u, v, 1, 16, 4);
      return Shade(Rgb255(90, 92, 98), 0.8 + 0.4 * n);
    }
    case TextureKind::kCloth: {
      double weave = 0.5 + 0.5 * std::sin(u * 64 * kPi) * std::sin(v * 64 * kPi);
      double n = Fbm(seed, u, v, 4, 3);
      return Shade(Rgb255(230, 222, 200), 0.85 + 0.1 * weave + 0.1 * n);
    }
    case TextureKind::kRock: {
      double n = Fbm(seed, u, v, 4, 5);
      // Only noise between 0.47 and 0.53 is darkened, which leaves thin winding lines where the
      // noise crosses its middle value.
      double cracks = std::fabs(PeriodicNoise(seed + 9, u, v, 8) - 0.5) < 0.03 ? 0.7 : 1.0;
      return Shade(Rgb255(170, 165, 156), (0.75 + 0.4 * n) * cracks);
    }
    case TextureKind::kNeedles: {
      // Dark needles in short streaks along v over a deeper green, lighter tips here and there.
      double streaks = PeriodicNoise(seed, u, v, 32, 4);
      double n = Fbm(seed + 3, u, v, 8, 3);
      double tips = PeriodicNoise(seed + 7, u, v, 16) > 0.78 ? 1.25 : 1.0;
      double k = (0.55 + 0.5 * streaks) * (0.8 + 0.4 * n) * tips;
      return Shade(Rgb255(52, 100, 60), Clamp(k, 0.35, 1.4));
    }
    case TextureKind::kWater: {
      // Still water: soft ripples of a darker and a lighter blue.
      double n = Fbm(seed, u, v, 4, 4);
      // Six whole waves along v keep the pattern periodic; n shifts their phase by up to 2.5
      // waves.
      double ripples = 0.5 + 0.5 * std::sin((v * 6 + n * 2.5) * 2 * kPi);
      return Shade(Rgb255(58, 88, 122), 0.8 + 0.25 * ripples + 0.15 * n);
    }
    case TextureKind::kBone: {
      double n = Fbm(seed, u, v, 2, 8, 4);
      return Shade(Rgb255(236, 228, 205), 0.85 + 0.2 * n);
    }
  }
  // Reached only by a value that matches no enumerator; plain white leaves a usable colour.
  return {1, 1, 1, 1};
}

}  // namespace

Canvas MakeTexture(TextureKind kind, int size, std::uint64_t seed) {
  Canvas c(size, size, {1, 1, 1, 1});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Sampling at pixel centres keeps the spacing even across the wrap: size 4 samples 0.125 to
      // 0.875, and the next tile goes on at 1.125.
      c.At(x, y) = Texel(kind, seed, (x + 0.5) / size, (y + 0.5) / size);
    }
  }
  return c;
}

bool WriteTexture(const std::string& path, TextureKind kind, int size, std::uint64_t seed) {
  return WritePng(path, MakeTexture(kind, size, seed), false);
}

}  // namespace demo
