/*
 * Lays out fits as fixed-width lines for a terminal. The header and the rows are built separately
 * from the same widths, so the two must change together, and callers must pass both the same id
 * and model widths. Padding goes through two small helpers that do not cut long text: an oversized
 * entry pushes the rest of its line to the right.
 */
#include "batch/summary_table.h"

#include <array>

#include "batch/numbers.h"
#include "batch/summary_csv.h"

namespace batch {
namespace {

constexpr std::size_t kOutcomeWidth = 9;
constexpr std::size_t kValueWidth = 10;
// The first three heads have narrower columns and are written by hand in the header; its loop
// starts at index 3 and stops before the empty last entry.
constexpr std::array<std::string_view, 11> kValueHeads{
    "nit", "n_theta", "n_kd", "theta_r", "theta_s", "alpha",
    "n",   "m",       "Ks",   "r2",      ""};

std::string left(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string right(const std::string& text, std::size_t width) {
  // Text that fills or exceeds the width still gets one space in front, so neighbouring numbers do
  // not run together.
  if (text.size() >= width) return " " + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string_view shown_outcome(const SampleFit& fit) {
  if (fit.outcome == SampleOutcome::kFitted && fit.analysis) {
    return fit.analysis->converged ? "converged" : "maxit";
  }
  return outcome_name(fit.outcome);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, bytes from 0x80 up would compare as negative and turn into '?'. The
    // cast lets UTF-8 text through.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

std::string table_header(std::size_t id_width, std::size_t model_width) {
  std::string line = left("id", id_width) + "  ";
  if (model_width > 0) line += left("model", model_width) + "  ";
  line += left("outcome", kOutcomeWidth);
  line += right("nit", 5) + right("n_theta", 8) + right("n_kd", 6);
  for (std::size_t i = 3; i + 1 < kValueHeads.size(); ++i) {
    line += right(std::string(kValueHeads[i]), kValueWidth);
  }
  return line + "  notes\n";
}

std::string table_row(const SampleFit& fit, std::size_t id_width,
                      std::size_t model_width) {
  const bool fitted = fit.outcome == SampleOutcome::kFitted && fit.analysis;
  std::string line = left(printable(fit.id), id_width) + "  ";
  if (model_width > 0) line += left(fit.model_label, model_width) + "  ";
  line += left(std::string(shown_outcome(fit)), kOutcomeWidth);
  line += right(fitted ? std::to_string(fit.analysis->NIT) : "-", 5);
  line += right(std::to_string(fit.n_theta), 8);
  line += right(std::to_string(fit.n_kd), 6);
  // Coefficient 6, l, has no column here. These six and r2 fill the seven heads the header loop
  // writes.
  for (int k : {1, 2, 3, 4, 5, 7}) {
    std::optional<double> v;
    const analysis::Analysis* a = fitted ? &*fit.analysis : nullptr;
    if (a != nullptr && !a->model.empty()) {
      const std::string_view key = analysis::kCoefficientKeys[size_t(k - 1)];
      for (const analysis::Coefficient& c : a->model_coefficients) {
        // Ks shapes K alone, so a retention fit (MFIT 1) shows it as missing.
        if (c.name == key && !(k == 7 && a->MFIT == 1)) v = c.value;
      }
    } else if (a != nullptr && coefficient_used(k, a->MFIT, a->METHOD)) {
      v = a->values[size_t(k - 1)];
    }
    line += right(rounded(v, 4), kValueWidth);
  }
  line += right(rounded(fitted ? fit.statistics.r2 : std::nullopt, 4),
                kValueWidth);
  const std::string notes = notes_of(fit);
  if (!notes.empty()) line += "  " + printable(notes);
  return line + "\n";
}

}  // namespace batch
