#include "batch/fit_settings.h"

namespace batch {

std::string_view model_name(int MTYPE) {
  if (MTYPE < 1 || MTYPE > 6) return "";
  return kModelNames[size_t(MTYPE - 1)];
}

std::optional<int> parse_model(std::string_view name) {
  for (std::size_t i = 0; i < kModelNames.size(); ++i) {
    if (kModelNames[i] == name) return int(i) + 1;
  }
  return std::nullopt;
}

std::optional<int> coefficient_of(std::string_view key) {
  for (std::size_t i = 0; i < analysis::kCoefficientKeys.size(); ++i) {
    if (analysis::kCoefficientKeys[i] == key) return int(i) + 1;
  }
  return std::nullopt;
}

bool m_is_tied(int MTYPE) { return MTYPE >= 3; }

bool free_by_default(int k, int MTYPE, bool kd_fitted) {
  switch (k) {
    case 1:
    case 2:
    case 3:
    case 4:
      return true;
    case 5:
      return !m_is_tied(MTYPE);
    case 6:
      return false;
    case 7:
      return kd_fitted;
    default:
      return false;
  }
}

std::optional<std::string> settings_refusal(const FitSettings& settings) {
  using State = CoefficientChoice::State;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
    const std::string key(analysis::kCoefficientKeys[size_t(k - 1)]);
    if (k == 5 && m_is_tied(settings.MTYPE) &&
        (c.state == State::kFree || c.start)) {
      return "m " +
             std::string(settings.MTYPE <= 4 ? "follows from n" : "is 1") +
             " under --model " + std::string(model_name(settings.MTYPE)) +
             "; a vg-free model fits m";
    }
    if (c.state == State::kFixed && c.start) {
      return key + " is fixed by --fix; --start does not apply to it";
    }
    const bool may_be_free =
        c.state == State::kFree ||
        (c.state == State::kDefault && free_by_default(k, settings.MTYPE, true));
    if (may_be_free && c.start && *c.start == 0.0) {
      return "--start " + key +
             "=0: a free coefficient cannot start at exactly 0 (the fit "
             "would be abandoned)";
    }
  }
  return std::nullopt;
}

}  // namespace batch
