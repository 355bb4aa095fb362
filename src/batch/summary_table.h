// The summary table kolafit fit prints on standard output: one row per
// sample, in input order, aligned for a terminal:
//   id  outcome  nit  n_theta  n_kd  theta_r  theta_s  alpha  n  m  Ks  r2
//   notes
// outcome is converged, maxit (stopped at MAXIT), skipped or abandoned;
// values have 4 significant digits ("-" where there is none); the notes are
// the reason and the warnings. Control characters in ids and notes show as
// '?', so that no input can drive the terminal. With several models a
// model column follows the id; a model after the classic six shows the
// coefficients it shares by name, "-" for the others.
#ifndef KOLA_BATCH_SUMMARY_TABLE_H_
#define KOLA_BATCH_SUMMARY_TABLE_H_

#include <string>
#include <string_view>

#include "batch/fit.h"

namespace batch {

// The header line for ids of at most `id_width` characters (with LF).
// `model_width` 0: no model column.
[[nodiscard]] std::string table_header(std::size_t id_width,
                                       std::size_t model_width = 0);
[[nodiscard]] std::string table_row(const SampleFit& fit,
                                    std::size_t id_width,
                                    std::size_t model_width = 0);

// Text safe to show on a terminal: control bytes (tab included) as '?'.
[[nodiscard]] std::string printable(std::string_view text);

}  // namespace batch

#endif  // KOLA_BATCH_SUMMARY_TABLE_H_
