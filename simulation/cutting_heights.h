// The heights of a lone flat or ball end over the points of a row piece, several points at
// a time (internal to the simulation). Each kernel is written once, over a vector type V:
// cutting_line.cpp takes it with SSE2 (two points, every x86-64 processor has it), and
// cutting_heights_avx.cpp, compiled with AVX, with four points where the processor has AVX
// (asked at run time). The steps are the scalar code's IEEE operations in the same order,
// without fused multiply-adds, so every width gives the scalar code's values bit for bit;
// for example, the maximum with 0 before a square root gives Safe_Sqrt's 0 for -0 and NaN.
//
// Everything here but the AVX entry points has internal linkage, and nothing here calls an
// inline function of another header: the AVX file must leave no copy of a function that the
// linker could keep for the rest of the program, which runs on processors without AVX.
#pragma once
#include <cmath>

#include "simulation/tool_shape.h"

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define CUT_HEIGHTS 1
#include <immintrin.h>

namespace cutwalk {

// What the kernels take of the move, the section and the row. z0 is the height the flat
// bottom stands at, or for a ball the height of its centre (z0 + BR).
struct HeightsIn {
  const float* xs;  // the lattice X values
  double ax, cs, sn, ysn, ycs, L, k, z0, AR2, FR2, BR2, s, dz;
  bool skip;  // the start of the move is skipped
};

// The AVX kernels (cutting_heights_avx.cpp): the heights of points x0.. of a piece into h,
// four at a time; each returns how many it did. Only where the processor has AVX.
template <int T, bool AlongX>
int oblique_heights_avx(const HeightsIn& in, int x0, int count, double* h);
template <int T>
int level_heights_avx(const HeightsIn& in, int x0, int count, double* h);

namespace {

// Two points at a time.
struct Sse2 {
  using D = __m128d;
  static constexpr int n = 2;
  static D set(double v) { return _mm_set1_pd(v); }
  static D zero() { return _mm_setzero_pd(); }
  static D ones() { return _mm_cmpeq_pd(zero(), zero()); }
  // Lattice X values (floats) as doubles.
  static D load_x(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  static void store(double* p, D v) { _mm_storeu_pd(p, v); }
  static D add(D a, D b) { return _mm_add_pd(a, b); }
  static D sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  static D max(D a, D b) { return _mm_max_pd(a, b); }
  static D sqrt(D a) { return _mm_sqrt_pd(a); }
  static D and_(D a, D b) { return _mm_and_pd(a, b); }
  static D or_(D a, D b) { return _mm_or_pd(a, b); }
  static D andnot(D a, D b) { return _mm_andnot_pd(a, b); }  // b without a
  static D gt(D a, D b) { return _mm_cmpgt_pd(a, b); }
  static D lt(D a, D b) { return _mm_cmplt_pd(a, b); }
  static D le(D a, D b) { return _mm_cmple_pd(a, b); }
  static D ngt(D a, D b) { return _mm_cmpngt_pd(a, b); }  // true for NaN
  static D nlt(D a, D b) { return _mm_cmpnlt_pd(a, b); }  // true for NaN
  static bool any(D m) { return _mm_movemask_pd(m) != 0; }
};

#ifdef __AVX__
// Four points at a time.
struct Avx {
  using D = __m256d;
  static constexpr int n = 4;
  static D set(double v) { return _mm256_set1_pd(v); }
  static D zero() { return _mm256_setzero_pd(); }
  static D ones() { return _mm256_cmp_pd(zero(), zero(), _CMP_EQ_OQ); }
  static D load_x(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }
  static D sqrt(D a) { return _mm256_sqrt_pd(a); }
  static D and_(D a, D b) { return _mm256_and_pd(a, b); }
  static D or_(D a, D b) { return _mm256_or_pd(a, b); }
  static D andnot(D a, D b) { return _mm256_andnot_pd(a, b); }
  static D gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
  static D lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
  static D le(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
  static D ngt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NGT_US); }
  static D nlt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NLT_US); }
  static bool any(D m) { return _mm256_movemask_pd(m) != 0; }
};
#endif

// Safe_Sqrt of every lane: the maximum takes the second operand for -0 and NaN.
template <class V>
typename V::D safe_sqrt(typename V::D v) {
  return V::sqrt(V::max(v, V::zero()));
}
// a where the mask is set, else b.
template <class V>
typename V::D pick(typename V::D mask, typename V::D a, typename V::D b) {
  return V::or_(V::and_(mask, a), V::andnot(mask, b));
}

// The move frame of the points from p: X relative to the start of the move, and u along
// the track.
template <class V>
struct Frame {
  typename V::D ax, cs, sn, ysn, ycs;
  explicit Frame(const HeightsIn& in)
      : ax(V::set(in.ax)), cs(V::set(in.cs)), sn(V::set(in.sn)), ysn(V::set(in.ysn)),
        ycs(V::set(in.ycs)) {}
  typename V::D along(const float* p, typename V::D& X) const {
    X = V::sub(V::load_x(p), ax);
    return V::sub(V::mul(X, cs), ysn);
  }
  // v across the track.
  typename V::D across(typename V::D X) const { return V::add(ycs, V::mul(X, sn)); }
};

// The heights of an oblique move's points x0 + i.. (see the oblique walk's scalar pass),
// from index i on; returns the index of the first point left. Along X (sin 0) every point
// of a row has the same distance across the track, and so the same roots.
template <class V, int T, bool AlongX>
int oblique_heights(const HeightsIn& in, int x0, int i, int count, double* h) {
  using D = typename V::D;
  const Frame<V> f(in);
  const D zero = V::zero(), huge = V::set(HUGE_VAL), L = V::set(in.L), AR2 = V::set(in.AR2);
  const D k = V::set(in.k);
  // Along X: v = Y cos + X 0, which is Y cos or a zero of either sign, squared alike.
  const D q_row = V::mul(f.ycs, f.ycs);
  if constexpr (T == TPM_FLAT) {
    const D FR2 = V::set(in.FR2), z0 = V::set(in.z0);
    const D root_row = safe_sqrt<V>(V::sub(FR2, q_row));
    // Standing at the start of the move, unless the start is skipped.
    const D stand = in.skip ? huge : z0;
    for (; i + V::n <= count; i += V::n) {
      D X;
      const D u = f.along(in.xs + x0 + i, X);
      D q = q_row, root = root_row;
      if constexpr (!AlongX) {
        const D v = f.across(X);
        q = V::mul(v, v);
        root = safe_sqrt<V>(V::sub(FR2, q));
      }
      const D d2 = V::add(V::mul(u, u), q);
      const D side = V::gt(u, zero), end = V::nlt(u, L);
      const D ul = V::sub(u, L), e2 = V::add(V::mul(ul, ul), q);
      const D dist = pick<V>(side, pick<V>(end, e2, q), d2);
      const D covered = V::nlt(AR2, dist);
      const D ride = V::and_(side, V::gt(d2, FR2));
      // The flat bottom riding along the track (case 7), or standing at the start (case 1).
      const D h_ride = V::add(V::mul(V::sub(u, root), k), z0);
      V::store(h + i, pick<V>(covered, pick<V>(ride, h_ride, stand), huge));
    }
    return i;
  } else {
    const D BR2 = V::set(in.BR2), s = V::set(in.s), z0br = V::set(in.z0), dz = V::set(in.dz);
    const D skip = in.skip ? V::ones() : zero;
    const D w_row = V::mul(safe_sqrt<V>(V::sub(BR2, q_row)), s);
    const D r2_row = safe_sqrt<V>(V::sub(V::sub(BR2, V::mul(w_row, w_row)), q_row));
    for (; i + V::n <= count; i += V::n) {
      D X;
      const D u = f.along(in.xs + x0 + i, X);
      D q = q_row, w = w_row, r2 = r2_row;
      if constexpr (!AlongX) {
        const D v = f.across(X);
        q = V::mul(v, v);
        w = V::mul(safe_sqrt<V>(V::sub(BR2, q)), s);
        r2 = safe_sqrt<V>(V::sub(V::sub(BR2, V::mul(w, w)), q));
      }
      const D d2 = V::add(V::mul(u, u), q);
      const D side = V::gt(u, zero), end = V::nlt(u, L);
      const D ul = V::sub(u, L), e2 = V::add(V::mul(ul, ul), q);
      const D dist = pick<V>(end, e2, q);
      const D cov = V::and_(side, V::nlt(AR2, dist));
      const D past = V::and_(cov, V::gt(u, w));
      // Riding up the move (case 12), or past its upper end the sphere standing there (13).
      D hv = V::add(V::sub(z0br, r2), V::mul(V::sub(u, w), k));
      const D beyond = V::and_(past, V::and_(end, V::gt(ul, w)));
      if (V::any(beyond)) {
        const D h13 = V::add(V::sub(z0br, safe_sqrt<V>(V::sub(BR2, e2))), dz);
        hv = pick<V>(beyond, h13, hv);
      }
      hv = pick<V>(past, hv, huge);
      // The sphere of the tool standing at the start (case 9): on the side before the
      // contact offset, and in the start zone.
      const D at_a = V::andnot(
          skip, V::or_(V::andnot(past, cov), V::andnot(side, V::nlt(AR2, d2))));
      if (V::any(at_a)) {
        const D h9 = V::sub(z0br, safe_sqrt<V>(V::sub(BR2, d2)));
        hv = pick<V>(at_a, h9, hv);
      }
      V::store(h + i, hv);
    }
    return i;
  }
}

// The heights of a level move's points x0 + i.. (see the level walk's piece), from index i
// on; returns the index of the first point left.
template <class V, int T>
int level_heights(const HeightsIn& in, int x0, int i, int count, double* h) {
  using D = typename V::D;
  const Frame<V> f(in);
  const D zero = V::zero(), huge = V::set(HUGE_VAL), L = V::set(in.L), AR2 = V::set(in.AR2);
  const D FR2 = V::set(in.FR2), BR2 = V::set(in.BR2), z0 = V::set(in.z0);
  const D skip = in.skip ? V::ones() : zero;
  for (; i + V::n <= count; i += V::n) {
    D X;
    const D u = f.along(in.xs + x0 + i, X);
    const D v = f.across(X);
    const D q = V::mul(v, v), d2 = V::add(V::mul(u, u), q);
    const D ul = V::sub(u, L), e2 = V::add(V::mul(ul, ul), q);
    const D dist = pick<V>(V::le(u, zero), d2, pick<V>(V::lt(u, L), q, e2));
    D skipped = V::ngt(u, zero);
    if constexpr (T == TPM_FLAT) skipped = V::or_(skipped, V::lt(d2, FR2));
    skipped = V::and_(skipped, skip);
    const D covered = V::andnot(skipped, V::nlt(AR2, dist));
    D hv = z0;
    if constexpr (T == TPM_BALL) hv = V::sub(z0, safe_sqrt<V>(V::sub(BR2, dist)));
    V::store(h + i, pick<V>(covered, hv, huge));
  }
  return i;
}

}  // namespace
}  // namespace cutwalk
#endif
