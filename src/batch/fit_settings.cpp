/*
 * Turns model names and coefficient options into FitSettings and refuses combinations that make no
 * sense. Classic models and coefficients are numbered from 1, so tables are indexed with the
 * number less one; a non-empty `model` selects a named model and takes precedence over MTYPE. Each
 * apply function changes one coefficient and returns nullopt, or a message with the settings left
 * as they were. settings_refusal looks at the options together with the model, so it belongs after
 * all of them have been applied.
 */
#include "batch/fit_settings.h"

#include <algorithm>

#include "analysis/named_models.h"
#include "batch/csv_table.h"

namespace batch {

// A number outside 1 to 6 gives an empty name, not an error.
std::string_view model_name(int MTYPE) {
  if (MTYPE < 1 || MTYPE > 6) return "";
  return kModelNames[size_t(MTYPE - 1)];
}

// The reverse of model_name(int): position 0 gives 1. The match is exact, including case.
std::optional<int> parse_model(std::string_view name) {
  for (std::size_t i = 0; i < kModelNames.size(); ++i) {
    if (kModelNames[i] == name) return int(i) + 1;
  }
  return std::nullopt;
}

// For a named model the result views settings.model, so the settings must outlive it.
std::string_view model_name(const FitSettings& settings) {
  return settings.model.empty() ? model_name(settings.MTYPE) : settings.model;
}

ModelList parse_model_list(std::string_view text, const FitSettings& base) {
  ModelList out;
  std::vector<std::string> names;
  // "all" counts only as the whole text; inside a list it is looked up as a model name and
  // refused.
  if (text == "all") {
    for (std::string_view name : kModelNames) names.emplace_back(name);
    for (analysis::NamedModel m : analysis::kNamedModels) {
      names.emplace_back(analysis::model_name(m));
    }
  } else {
    std::size_t from = 0;
    while (true) {
      // find gives npos after the last comma, and min turns that into the end of the text. "a, b"
      // gives "a" and, once trimmed, "b"; "a," gives "a" and an empty name, which is refused
      // below.
      const std::size_t comma = std::min(text.find(',', from), text.size());
      std::string_view name = text.substr(from, comma - from);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      names.emplace_back(name);
      if (comma == text.size()) break;
      from = comma + 1;
    }
  }
  std::string expected;
  for (std::string_view name : kModelNames) expected += std::string(name) + "|";
  for (analysis::NamedModel m : analysis::kNamedModels) {
    expected += std::string(analysis::model_name(m)) + "|";
  }
  expected += "all";
  for (const std::string& name : names) {
    FitSettings s = base;
    if (std::optional<int> MTYPE = parse_model(name)) {
      s.MTYPE = *MTYPE;
      // `base` may carry a named model, which would otherwise win over the MTYPE just set.
      s.model.clear();
    } else if (analysis::named_model(name)) {
      s.model = name;
    } else {
      // One bad name voids the whole list, so a caller never gets part of it along with an error.
      out.models.clear();
      out.error = (name.empty() ? std::string("an empty model name")
                                : "unknown model '" + name + "'") +
                  "; expected names separated by commas from " + expected;
      return out;
    }
    // A repeated model is dropped and the first keeps its place: "a,b,a" gives a, b. Labels
    // therefore stay unique, which finding a fit's settings by label depends on.
    const bool seen = std::any_of(
        out.models.begin(), out.models.end(), [&](const FitSettings& o) {
          return model_name(o) == model_name(s);
        });
    if (!seen) out.models.push_back(std::move(s));
  }
  return out;
}

std::optional<int> coefficient_of(std::string_view key) {
  for (std::size_t i = 0; i < analysis::kCoefficientKeys.size(); ++i) {
    if (analysis::kCoefficientKeys[i] == key) return int(i) + 1;
  }
  return std::nullopt;
}

// Models 3 and 4 derive m from n, and 5 and 6 set it to 1, so m is a coefficient of its own only
// in 1 and 2.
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
    // Coefficient 7 is free only when K/D points are fitted, as retention points alone do not
    // determine it.
    case 7:
      return kd_fitted;
    default:
      return false;
  }
}

namespace {

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string key_list() {
  std::string keys;
  for (std::string_view key : analysis::kCoefficientKeys) {
    if (!keys.empty()) keys += ", ";
    keys += key;
  }
  return keys;
}

std::optional<std::string> unknown(std::string_view flag,
                                   std::string_view text,
                                   std::string_view name) {
  return std::string(flag) + " " + quoted(text) + ": " + quoted(name) +
         " is not a coefficient (" + key_list() + ")";
}

// NAME=VALUE: the coefficient and the value, or the message.
std::optional<std::string> assignment(std::string_view flag,
                                      std::string_view text, int& k,
                                      double& value) {
  // Splits at the first equals sign. "=5" has an empty name and is reported as an unknown
  // coefficient.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return std::string(flag) + " " + quoted(text) + ": expected NAME=VALUE";
  }
  const std::string_view name = text.substr(0, equals);
  const std::optional<int> found = coefficient_of(name);
  if (!found) return unknown(flag, text, name);
  const std::optional<double> number = read_number(text.substr(equals + 1));
  if (!number) {
    return std::string(flag) + " " + quoted(text) + ": " +
           quoted(text.substr(equals + 1)) + " is not a number";
  }
  // Set only once both parts are valid. The callers' initial k of 0 would index before the array,
  // so they must return on an error before using it.
  k = *found;
  value = *number;
  return std::nullopt;
}

std::string both(int k) {
  return std::string(analysis::kCoefficientKeys[size_t(k - 1)]) +
         " is given both --fix and --free";
}

}  // namespace

std::optional<std::string> apply_fix(FitSettings& settings,
                                     std::string_view text) {
  int k = 0;
  double value = 0.0;
  if (auto error = assignment("--fix", text, k, value)) return error;
  CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
  // Checked here and, the other way round, in apply_free, so the conflict is found in either order
  // of the flags. A second --fix of the same coefficient replaces the first value.
  if (c.state == CoefficientChoice::State::kFree) return both(k);
  c.state = CoefficientChoice::State::kFixed;
  c.fixed = value;
  return std::nullopt;
}

std::optional<std::string> apply_free(FitSettings& settings,
                                      std::string_view text) {
  const std::optional<int> k = coefficient_of(text);
  if (!k) return unknown("--free", text, text);
  CoefficientChoice& c = settings.coefficients[size_t(*k - 1)];
  if (c.state == CoefficientChoice::State::kFixed) return both(*k);
  c.state = CoefficientChoice::State::kFree;
  return std::nullopt;
}

std::optional<std::string> apply_start(FitSettings& settings,
                                       std::string_view text) {
  int k = 0;
  double value = 0.0;
  if (auto error = assignment("--start", text, k, value)) return error;
  // The state is left alone: a --fix may still follow, so a clash between the two is left to
  // settings_refusal.
  settings.coefficients[size_t(k - 1)].start = value;
  return std::nullopt;
}

std::optional<std::string> settings_refusal(const FitSettings& settings) {
  using State = CoefficientChoice::State;
  if (!settings.model.empty()) {
    // The coefficient flags name the classic seven; a named model makes its
    // own starts and chooses its free coefficients.
    for (const CoefficientChoice& c : settings.coefficients) {
      // Refused rather than ignored, so that nobody takes an option without effect for one that
      // worked.
      if (c.state != State::kDefault || c.start) {
        return "--fix, --free and --start apply to the classic models; " +
               settings.model + " makes its own starts";
      }
    }
    return std::nullopt;
  }
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
    const std::string key(analysis::kCoefficientKeys[size_t(k - 1)]);
    // A start is refused even without --free, since a tied m is never fitted. Under model 3,
    // --free m is refused as following from n; under model 5, because m is 1.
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
    // Whether a sample has K/D points is not known yet, so they are assumed: a start of 0 is
    // refused for coefficient 7, but passes for coefficient 6 unless --free names it.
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
