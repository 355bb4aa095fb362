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
//   alpha    1 / h of the retention point whose water content is nearest
//            (theta_r + theta_s) / 2; without retention points 1 / the
//            geometric mean of the K(h) heads; else 0.02; kept within
//            1e-5 .. 100 1/cm
//   n        1.5 (vg-mualem, vg-free-mualem), 2.5 (the Burdine vg models),
//            0.5 (Brooks and Corey)
//   m        1 - 1/n, 1 - 2/n or 1 as the model ties it
//   l        0.5
//   Ks       the largest K; for D data the largest D times alpha times
//            (theta_s - theta_r); 1 cm/d without K/D data
// No value is 0, so that no free coefficient starts at exactly 0.
[[nodiscard]] std::array<double, analysis::kCoefficients> simple_start(
    const Sample& sample, int MTYPE);

}  // namespace batch

#endif  // KOLA_BATCH_START_VALUES_H_
