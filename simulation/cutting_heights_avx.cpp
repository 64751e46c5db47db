// The height kernels of cutting_heights.h with four points at a time. This file alone is
// compiled with AVX; the cut calls it only where the processor has AVX.
#include "simulation/cutting_heights.h"

#ifdef CUT_HEIGHTS
#ifndef __AVX__
#error "cutting_heights_avx.cpp must be compiled with AVX (-mavx)"
#endif

namespace cutwalk {

template <int T, bool AlongX>
int oblique_heights_avx(const HeightsIn& in, int x0, int count, double* h) {
  return oblique_heights<Avx, T, AlongX>(in, x0, 0, count, h);
}
template int oblique_heights_avx<TPM_FLAT, false>(const HeightsIn&, int, int, double*);
template int oblique_heights_avx<TPM_FLAT, true>(const HeightsIn&, int, int, double*);
template int oblique_heights_avx<TPM_BALL, false>(const HeightsIn&, int, int, double*);
template int oblique_heights_avx<TPM_BALL, true>(const HeightsIn&, int, int, double*);

template <int T>
int level_heights_avx(const HeightsIn& in, int x0, int count, double* h) {
  return level_heights<Avx, T>(in, x0, 0, count, h);
}
template int level_heights_avx<TPM_FLAT>(const HeightsIn&, int, int, double*);
template int level_heights_avx<TPM_BALL>(const HeightsIn&, int, int, double*);

}  // namespace cutwalk
#endif
