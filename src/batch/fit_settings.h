// What kolafit fits: the model, which coefficients are free, their start
// and fixed values, and the iteration limits; the same for every sample.
#ifndef KOLA_BATCH_FIT_SETTINGS_H_
#define KOLA_BATCH_FIT_SETTINGS_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/multistart.h"

namespace batch {

// --only: which data of a sample are fitted; the data decide otherwise.
enum class Only { kData, kRetention, kConductivity };

struct CoefficientChoice {
  enum class State { kDefault, kFixed, kFree };
  State state = State::kDefault;
  double fixed = 0.0;            // kFixed: --fix NAME=VALUE
  std::optional<double> start;   // --start NAME=VALUE
};

struct FitSettings {
  int MTYPE = 3;  // --model
  // A model after the classic six (analysis::model_name's); empty: MTYPE.
  std::string model;
  Only only = Only::kData;
  bool linear = false;  // --linear: K and D fitted as they are, not on log10
  std::array<CoefficientChoice, analysis::kCoefficients> coefficients{};
  double W1 = 1.0;
  int MAXIT = 100;
  // --starts: the multi-start's N; 1 runs the automatic start alone.
  int starts = analysis::kDefaultStarts;
  // The property table is computed (for --json, --report, --table).
  bool property_table = false;
};

// The most --starts takes.
inline constexpr int kMostStarts = 1000;

// The --model names, MTYPE 1..6 in order.
inline constexpr std::array<std::string_view, 6> kModelNames{
    "vg-free-mualem", "vg-free-burdine", "vg-mualem",
    "vg-burdine",     "bc-mualem",       "bc-burdine"};

[[nodiscard]] std::string_view model_name(int MTYPE);
[[nodiscard]] std::optional<int> parse_model(std::string_view name);

// The model's name in every output: settings.model, or MTYPE's.
[[nodiscard]] std::string_view model_name(const FitSettings& settings);

// The models of --model: names separated by commas (blanks around them
// allowed), the classic six and analysis::kNamedModels, or "all" for the
// ten in that order. Each becomes a copy of `base` with its model; a name
// given twice counts once. A message naming the first unknown or empty
// name when the list cannot be used.
struct ModelList {
  std::vector<FitSettings> models;
  std::string error;
};
[[nodiscard]] ModelList parse_model_list(std::string_view text,
                                         const FitSettings& base);

// Coefficient k (1..7) of a key of analysis::kCoefficientKeys.
[[nodiscard]] std::optional<int> coefficient_of(std::string_view key);

// The names the classic report prints (KOLA.CTL's five characters).
inline constexpr std::array<std::string_view, 7> kReportNames{
    "WCR", "WCS", "ALPHA", "N", "M", "L", "CONDS"};

// Whether coefficient k is free by default: theta_r, theta_s, alpha and n;
// m for the vg-free models; Ks when K/D data are fitted. l is fixed.
[[nodiscard]] bool free_by_default(int k, int MTYPE, bool kd_fitted);

// Whether m follows from n (vg-mualem, vg-burdine) or is 1 (bc-*).
[[nodiscard]] bool m_is_tied(int MTYPE);

// A choice that can never work, as a message for the command line:
// --free m or --start m under a model where m is tied, a free coefficient
// started at exactly 0 (the fit would be abandoned), a start for a fixed
// coefficient. nullopt when the settings are usable.
[[nodiscard]] std::optional<std::string> settings_refusal(
    const FitSettings& settings);

// The values of --fix NAME=VALUE, --free NAME and --start NAME=VALUE,
// applied to `settings`. A message (naming the flag and the value) when
// the text names no coefficient or holds no number, or when a coefficient
// is both fixed and free.
[[nodiscard]] std::optional<std::string> apply_fix(FitSettings& settings,
                                                   std::string_view text);
[[nodiscard]] std::optional<std::string> apply_free(FitSettings& settings,
                                                    std::string_view text);
[[nodiscard]] std::optional<std::string> apply_start(FitSettings& settings,
                                                     std::string_view text);

}  // namespace batch

#endif  // KOLA_BATCH_FIT_SETTINGS_H_
