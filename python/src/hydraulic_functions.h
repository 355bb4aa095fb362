// The hydraulic functions of one coefficient set at many arguments, for
// kola.theta, kola.K, kola.K_of_theta and kola.D. They follow the property
// table (the "SOIL HYDRAULIC PROPERTIES" rows), not the evaluation at the
// observations: the pore-integral term of MTYPE 3 and 4 in the table form,
// no limits on log K or log D.
#ifndef KOLA_PYTHON_HYDRAULIC_FUNCTIONS_H_
#define KOLA_PYTHON_HYDRAULIC_FUNCTIONS_H_

#include <array>
#include <optional>
#include <span>
#include <string>

#include "models/evalobs.h"
#include "models/hydraulic.h"

namespace kola_python {

enum class Quantity {
  kTheta,     // water content at pressure heads
  kKOfH,      // conductivity at pressure heads
  kKOfTheta,  // conductivity at water contents
  kDOfTheta,  // diffusivity at water contents
};

// WCR, WCS, Alpha, n, m, l, Ks as the caller gives them; m is replaced by
// what MTYPE makes of it (1 - 1/n, 1 - 2/n, 1) for MTYPE 3 to 6.
[[nodiscard]] models::Coefficients coefficients_for(
    int MTYPE, const std::array<double, 7>& values);

// A coefficient set outside the functions' domain, in the words of kola's
// coefficient keys.
[[nodiscard]] std::string domain_message(models::EvalStatus status, int MTYPE);

// Why the functions of `quantity` cannot be evaluated for `c` (the model's
// domain: theta_s above theta_r, alpha, n, m positive; for K and D also Ks
// positive and, MTYPE 1 and 2, n large enough), in the words of kola's
// coefficient keys; nullopt when they can.
[[nodiscard]] std::optional<std::string> refusal(Quantity quantity, int MTYPE,
                                                 const models::Coefficients& c);

// out[i] = the quantity at x[i]; x and out have the same size. Needs a
// coefficient set without refusal. Pressure heads: zero and negative heads
// are saturated. Water contents: at or above theta_s saturated (K = Ks,
// D infinite for van Genuchten, the air-entry value for Brooks and Corey),
// at or below theta_r dry (K = D = 0). NaN gives NaN.
void evaluate(Quantity quantity, int MTYPE, const models::Coefficients& c,
              std::span<const double> x, std::span<double> out);

}  // namespace kola_python

#endif  // KOLA_PYTHON_HYDRAULIC_FUNCTIONS_H_
