// The texts of a soil figure's legend: the sample, the model, the fitted
// coefficients with their units and standard errors, R². All are figure
// markup (see plot/text.h), never "nan" or "inf".
#ifndef KOLA_FIGURES_LEGEND_H_
#define KOLA_FIGURES_LEGEND_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/named_models.h"

namespace figures {

// A value and its standard error as a journal prints them: the error to one
// significant digit, two when it starts with 1 or 2; the value to the same
// decimal place, but to at least 2 and at most 6 significant digits.
// Values below 10^-3 or from 10^5 on in magnitude share a power of ten:
// "(5.39 ± 0.21)×10^{−3}". Without an error: 4 significant digits, trailing
// zeros dropped ("0.5", "1500", "1.2×10^{−5}"). A negative or non-finite
// error counts as none; a non-finite value gives "undefined".
std::string format_value(double value, std::optional<double> se);

// Coefficient k (1..7) as a legend shows it: its symbol (θ_{r}, θ_{s}, α,
// n, m, l, K_{s}; λ for n of Brooks and Corey, MTYPE 5 and 6) and unit
// (cm³/cm³, cm^{−1}, cm/d; none for n, m, l).
std::string coefficient_symbol(int k, int MTYPE);
std::string_view coefficient_unit(int k);

// "α = 0.0123 ± 0.0004 cm^{−1}" for a fitted coefficient with its standard
// error, "… (SE undefined)" where the fit gives none, "l = 0.5 (fixed)" for
// one held constant, and the bare value when nothing was fitted (MAXIT 0).
std::string coefficient_line(const analysis::Analysis& a, int k);

// The same for coefficient j (0-based) of a model after the classic six
// (a.model_coefficients): "h_{m} = 120 ± 8 cm", its symbol from its key
// (θ_{r}, σ, w_{2}, α_{2}, ω, ...) and its unit from the model's table.
std::string named_coefficient_line(const analysis::Analysis& a, std::size_t j);

// "R^{2} = 0.9876"; "R^{2} undefined" when the fit gives none; for an
// analysis that fitted nothing, "not fitted: values as given" ("no
// observations: ..." when it had none).
std::string rsquared_line(const analysis::Analysis& a);

// "stopped at MAXIT, not converged" for a fit that ran out of iterations;
// nullopt otherwise.
std::optional<std::string> fit_note(const analysis::Analysis& a);

// "sample <id>", the id shown as it is (markup characters escaped) and cut
// to 40 characters with an ellipsis; "" for an empty id.
std::string sample_line(std::string_view id);
// The id so shown, cut to `characters`.
std::string shown_id(std::string_view id, std::size_t characters = 40);

// The model of MTYPE 1..6 in words, e.g. "van Genuchten–Mualem, m = 1 − 1/n".
std::string model_title(int MTYPE);
// A model after the six in words, e.g. "Peters–Durner–Iden".
std::string model_title(analysis::NamedModel m);

// Why an analysis has nothing to draw: "abandoned: " and the report's
// abandon line (blanks run together), "cancelled"; nullopt when it has.
std::optional<std::string> failure_reason(const analysis::Analysis& a);

}  // namespace figures

#endif  // KOLA_FIGURES_LEGEND_H_
