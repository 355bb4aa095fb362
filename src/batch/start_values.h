// Start values from a sample's data, by a simple rule. It is one function
// so that a better rule (automatic start values, several starts) can take
// its place.
#ifndef KOLA_BATCH_START_VALUES_H_
#define KOLA_BATCH_START_VALUES_H_

#include <array>

#include "analysis/analysis.h"
#include "batch/sample.h"

namespace batch {

// The seven start values (coefficient k at index k - 1) for fitting
// `sample` with MTYPE (points in cm, cm/d, cm2/d, fractions):
//   theta_s  the largest water content of the sample (retention, or K/D
//            points against water content); 0.4 when it has none
//   theta_r  half the smallest of those water contents, at least
//            theta_s / 100
//   alpha    from the head h of the retention point whose water content is
//            nearest (theta_r + theta_s) / 2 (see n); without them 1 / the
//            geometric mean of the K(h) heads; else 0.02; kept within
//            1e-5 .. 100 1/cm
//   n        with retention points, the one of a short list (1.1 1.25 1.5
//            2 3 5 8; for the Burdine vg models 2.1 2.25 2.5 3 4 6 9; for
//            Brooks and Corey 0.1 0.2 0.35 0.5 1 2 4) whose curve, with
//            alpha set so that the effective saturation is 1/2 at that
//            head, has the least weighted sum of squares; alpha is then
//            that alpha. Without retention points 1.5, 2.5 or 0.5
//   m        1 - 1/n (vg-mualem, vg-free-mualem), 1 - 2/n (the Burdine vg
//            models) or 1 (Brooks and Corey)
//   l        0.5
//   Ks       the largest K; for D data the largest D times alpha times
//            (theta_s - theta_r); 1 cm/d without K/D data
// No value is 0, so that no free coefficient starts at exactly 0.
[[nodiscard]] std::array<double, analysis::kCoefficients> simple_start(
    const Sample& sample, int MTYPE);

}  // namespace batch

#endif  // KOLA_BATCH_START_VALUES_H_
