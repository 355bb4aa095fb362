// One sample as kolafit fits it: its retention points and its conductivity
// or diffusivity points, in cm, cm/d, cm2/d and volume fractions.
#ifndef KOLA_BATCH_SAMPLE_H_
#define KOLA_BATCH_SAMPLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"

namespace batch {

// What the K/D points of a sample are: K against head, K against water
// content, D against water content (the classic METHOD 3/4, 1/2, 5/6).
enum class KdKind { kKofH, kKofTheta, kDofTheta };

// "k-of-h", "k-of-theta", "d-of-theta": the --kd values.
[[nodiscard]] std::string_view kd_kind_name(KdKind kind);
[[nodiscard]] std::optional<KdKind> parse_kd_kind(std::string_view text);
// "K(h)", "K(theta)", "D(theta)": for messages.
[[nodiscard]] std::string_view kd_kind_label(KdKind kind);

// A warning of a sample: a code for programs (Python's Fit.warnings) and
// the text for people (the summary's warnings cell, the JSON's warnings).
struct Warning {
  std::string_view code;  // one of the kWarning... constants
  std::string text;
  friend bool operator==(const Warning&, const Warning&) = default;
};

// The codes of the warnings kolafit gives.
inline constexpr std::string_view kWarningRecordsBeyond = "records_beyond";
inline constexpr std::string_view kWarningUnpairedRows = "unpaired_rows";
inline constexpr std::string_view kWarningNegativeHeads = "negative_heads";
inline constexpr std::string_view kWarningKdDropped = "kd_dropped";
inline constexpr std::string_view kWarningRetentionAlone = "retention_alone";
inline constexpr std::string_view kWarningNoBest = "no_best";  // --best

struct Sample {
  std::string id;
  // Retention: x the head (cm, a suction), y the water content. K/D: x the
  // head or the water content, y K (cm/d) or D (cm2/d). w the weight as
  // given; below 0.001 (0 when not given) it counts as 1.
  std::vector<analysis::Observation> retention;
  std::vector<analysis::Observation> kd;
  std::optional<KdKind> kd_kind;  // set when kd is not empty
  std::vector<Warning> warnings;
  // Set when the sample cannot be fitted as read (an unreadable cell, two
  // kinds of K/D data): the reason, naming the file, line and column.
  std::optional<std::string> error;
  bool file_error = false;  // error: a file could not be opened or read
  bool records_beyond = false;  // a classic file longer than is read
  // Rows with a value but no complete point (a water content without its
  // head): how many, and the first (file and line).
  long unpaired_rows = 0;
  std::string first_unpaired;
};

}  // namespace batch

#endif  // KOLA_BATCH_SAMPLE_H_
