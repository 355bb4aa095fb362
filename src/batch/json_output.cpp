/*
 * Builds the JSON of a run as text in three kinds of piece: json_head opens the object and its
 * samples array, sample_json gives one element, and json_tail closes both. Only the pieces joined
 * in that order are valid JSON, so samples can be written as they finish. The helpers in between
 * turn parts of an analysis into ordered objects, whose keys come out in the order they are first
 * assigned. Numbers that may be undefined go through put(), which keeps the rule that a null has
 * its reason beside it.
 */
#include "batch/json_output.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "batch/json_keys.h"
#include "batch/property_table_csv.h"
#include "batch/version.h"

namespace batch {
namespace {

using Json = nlohmann::ordered_json;
namespace k = json_key;

// Shared by the standard error, t-value and limits, which are undefined together when an
// estimate's defined flag is false.
constexpr const char* kNoDashes = "undefined where the report prints dashes";
constexpr const char* kNotUsed = "takes no part in this fit";

// The key that says why the value of `key` is null.
std::string null_key(std::string_view key) {
  // For example "rmse_kd" gives "rmse_kd_null".
  return std::string(key) + std::string(k::kNullSuffix);
}

// A number, or null with the reason beside it.
void put(Json& object, std::string_view key, std::optional<double> value,
         std::string_view why) {
  // JSON has no NaN or infinity, so a value that is not finite is treated like an absent one. The
  // library would print null for it by itself, but then without the reason. The reason key exists
  // only beside a null.
  if (value && std::isfinite(*value)) {
    object[key] = *value;
  } else {
    object[key] = nullptr;
    object[null_key(key)] = std::string(why);
  }
}

std::string_view only_name(Only only) {
  switch (only) {
    case Only::kData:
      return "data";
    case Only::kRetention:
      return "retention";
    case Only::kConductivity:
      return "conductivity";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new enumerator has no name here.
  return "";
}

std::string_view state_name(CoefficientChoice::State state) {
  switch (state) {
    case CoefficientChoice::State::kDefault:
      return "default";
    case CoefficientChoice::State::kFixed:
      return "fixed";
    case CoefficientChoice::State::kFree:
      return "free";
  }
  return "";
}

// Coefficients are numbered from 1 and the key table from 0, so coefficient 7 reads entry 6. A
// number outside the table gives an empty key instead of reading past its end.
std::string key_of(int k) {
  return k >= 1 && k <= analysis::kCoefficients
             ? std::string(analysis::kCoefficientKeys[size_t(k - 1)])
             : std::string();
}

// Coefficient k of the analysis: a named model's counts in its table.
std::string key_in(const analysis::Analysis& a, int k) {
  // An empty model name marks a classic model, whose numbers index the fixed key table.
  if (a.model.empty()) return key_of(k);
  return k >= 1 && k <= int(a.model_coefficients.size())
             ? a.model_coefficients[size_t(k - 1)].name
             : std::string();
}

// The number of the coefficient `key` in the analysis (0: none).
int number_in(const analysis::Analysis& a, std::string_view key, int classic) {
  // A classic number holds as it is. A named model may have the same coefficient at another place
  // or not at all, so there it is looked up by key; 0 can stand for none because numbers start at
  // 1.
  if (a.model.empty()) return classic;
  for (std::size_t j = 0; j < a.model_coefficients.size(); ++j) {
    if (a.model_coefficients[j].name == key) return int(j) + 1;
  }
  return 0;
}

std::string_view log_kind(estimation::LogEntry::Kind kind) {
  switch (kind) {
    case estimation::LogEntry::Kind::kHeader:
      // Named for completeness: log_json drops header entries before it writes a kind.
      return "header";
    case estimation::LogEntry::Kind::kLine:
      return "iteration";
    // Hidden lines are iterations like the others, so readers of the JSON get them under the same
    // kind.
    case estimation::LogEntry::Kind::kHiddenLine:
      return "iteration";
    case estimation::LogEntry::Kind::kWcrRule:
      return "wcr_rule";
    case estimation::LogEntry::Kind::kExpoRule:
      return "expo_rule";
  }
  return "";
}

std::string_view table_status(models::PropertyTable::Status status) {
  switch (status) {
    case models::PropertyTable::Status::kRows:
      return "rows";
    case models::PropertyTable::Status::kNTooSmall:
      return "n_too_small";
    case models::PropertyTable::Status::kDomain:
      return "outside_domain";
    case models::PropertyTable::Status::kTooFewPoints:
      return "too_few_points";
  }
  return "";
}

// A named model's coefficients by their keys in its table, as the classic
// ones; the start is that of the run kept.
Json named_coefficients(const analysis::Analysis& a, bool fitted) {
  Json out = Json::object();
  for (std::size_t j = 0; j < a.model_coefficients.size(); ++j) {
    const analysis::Coefficient& c = a.model_coefficients[j];
    Json one;
    one[k::kName] = c.name;
    one[k::kFree] = c.free;
    // These three are picked by name. With MFIT 1 they are marked unused, and their value goes out
    // as null with kNotUsed, whatever number the analysis holds for them.
    const bool k_only = c.name == "l" || c.name == "Ks" || c.name == "omega";
    const bool used = !(k_only && a.MFIT == 1);
    one[k::kUsed] = used;
    // The list of starts may be shorter than the coefficient table, so the index is checked before
    // it is read.
    put(one, k::kStart,
        j < a.model_initial.size() ? std::optional(a.model_initial[j].value)
                                   : std::nullopt,
        "not finite");
    if (fitted) {
      put(one, k::kValue, used ? std::optional(c.value) : std::nullopt,
          kNotUsed);
      // Estimates carry numbers from 1, so table entry j belongs to number j + 1. A coefficient
      // without an estimate gets none of the four keys below, whereas one with an undefined
      // estimate gets all four as null.
      for (const analysis::Estimate& e : a.estimates) {
        if (e.coefficient != int(j) + 1) continue;
        const bool d = e.defined;
        put(one, k::kSe, d ? std::optional(e.se) : std::nullopt, kNoDashes);
        put(one, k::kT, d ? std::optional(e.t) : std::nullopt, kNoDashes);
        put(one, k::kLo95, d ? std::optional(e.lower) : std::nullopt,
            kNoDashes);
        put(one, k::kHi95, d ? std::optional(e.upper) : std::nullopt,
            kNoDashes);
      }
    }
    out[c.name] = std::move(one);
  }
  return out;
}

Json coefficients_of(const SampleFit& fit, const FitSettings& settings) {
  if (!settings.model.empty()) {
    // A named model takes its coefficient list from the analysis, so without one there is nothing
    // to list and the object stays empty.
    if (!fit.analysis) return Json::object();
    return named_coefficients(
        *fit.analysis, fit.outcome == SampleOutcome::kFitted);
  }
  Json out = Json::object();
  const analysis::Problem* p = fit.problem ? &*fit.problem : nullptr;
  // Null for an abandoned sample even when it has an analysis. Such a sample shows its starts,
  // which are read from fit.analysis below, but no final values or standard errors.
  const analysis::Analysis* a =
      fit.outcome == SampleOutcome::kFitted && fit.analysis ? &*fit.analysis
                                                            : nullptr;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    Json c;
    c[k::kName] = std::string(kReportNames[size_t(k - 1)]);
    // Without a problem neither use nor start is known, so the entry has the name alone. All keys
    // are still present, which lets a reader look up a coefficient in every sample of a classic
    // model.
    if (p == nullptr) {
      out[key_of(k)] = c;
      continue;
    }
    const bool used = coefficient_used(k, p->MFIT, p->METHOD);
    // A fitted sample shows the flag its analysis started from; otherwise the flag is the one in
    // the problem.
    const bool free =
        a != nullptr ? a->initial.flag(k) != 0 : p->coefficients[size_t(k - 1)].free;
    c[k::kFree] = free;
    c[k::kUsed] = used;
    // The start as the run adjusted it (m follows from n under the tied
    // models). A sample skipped before its start was made has the values
    // given alone.
    const CoefficientChoice& choice = settings.coefficients[size_t(k - 1)];
    // Stays empty in one case: a skipped sample without an analysis, where the coefficient is
    // free, not fixed by the settings and has no start given. The problem's number would then look
    // like a start that was never made.
    std::optional<double> start;
    if (fit.analysis) {
      start = fit.analysis->initial.value(k);
    } else if (fit.outcome != SampleOutcome::kSkipped || choice.start ||
               choice.state == CoefficientChoice::State::kFixed || !free) {
      start = p->coefficients[size_t(k - 1)].value;
    }
    put(c, k::kStart, start, "no start made: the sample is skipped");
    if (a != nullptr) {
      std::optional<double> value;
      // The analysis has a slot for unused coefficients too; its number is withheld because it had
      // no effect on the fit.
      if (used) value = a->values[size_t(k - 1)];
      put(c, k::kValue, value, kNotUsed);
      const analysis::Estimate* e = nullptr;
      for (const analysis::Estimate& each : a->estimates) {
        if (each.coefficient == k) e = &each;
      }
      // Fixed coefficients have no estimate, and the keys are then left out, not set to null.
      if (e != nullptr) {
        const bool d = e->defined;
        put(c, k::kSe, d ? std::optional(e->se) : std::nullopt, kNoDashes);
        put(c, k::kT, d ? std::optional(e->t) : std::nullopt, kNoDashes);
        put(c, k::kLo95, d ? std::optional(e->lower) : std::nullopt, kNoDashes);
        put(c, k::kHi95, d ? std::optional(e->upper) : std::nullopt, kNoDashes);
      }
    }
    out[key_of(k)] = c;
  }
  return out;
}

Json statistics_json(const FitStatistics& s) {
  Json out;
  out[k::kN] = s.N;
  out[k::kFreeCount] = s.k;
  put(out, k::kR2, s.r2, "observed or fitted values without spread");
  put(out, k::kSsqTheta, s.ssq_theta, "no retention data fitted");
  put(out, k::kSsqKd, s.ssq_kd, "no K/D data fitted");
  put(out, k::kSsqWeighted, s.ssq_weighted, "not finite");
  put(out, k::kRmseTheta, s.rmse_theta, "no retention data fitted");
  put(out, k::kRmseKd, s.rmse_kd, "no K/D data fitted");
  const char* no_log = "ssq_weighted is 0: no logarithm";
  put(out, k::kAic, s.aic, no_log);
  // AICc can be missing for two reasons. If AIC exists the logarithm was fine and the correction's
  // divisor N - k - 1 is to blame: 5 observations with 4 free coefficients make it 0.
  put(out, k::kAicc, s.aicc,
      s.aic ? "N - k - 1 is 0 or less" : no_log);
  put(out, k::kBic, s.bic, no_log);
  return out;
}

// Ks and alpha: their limits on log10, or null with the reason.
Json log10_limits_json(const analysis::Analysis& a, const FitStatistics& s) {
  Json out = Json::object();
  // The numbers are those of the classic table. They give the output key, and number_in turns them
  // into the position in a named model.
  const std::pair<int, const std::optional<analysis::LogLimits>*> limits[] = {
      {7, &s.Ks_log10}, {3, &s.alpha_log10}};
  for (const auto& [classic, value] : limits) {
    const std::string key = key_of(classic);
    const int coefficient = number_in(a, key, classic);
    if (*value) {
      // nlohmann reads a list of pairs that each begin with a string as an object, so this makes
      // {lower, upper} and not an array of arrays.
      out[key] = {{k::kLower, (*value)->lower}, {k::kUpper, (*value)->upper}};
      continue;
    }
    // The limits themselves come from the statistics; the estimate is looked up only to say why
    // they are missing.
    const analysis::Estimate* e = nullptr;
    for (const analysis::Estimate& each : a.estimates) {
      if (each.coefficient == coefficient) e = &each;
    }
    out[key] = nullptr;
    // The order of the tests matters: the null check guards the two reads after it, and an
    // undefined estimate is reported as such before its value is judged. What is left had a
    // positive value but no usable limits.
    out[null_key(key)] = e == nullptr  ? "not free in this fit"
                         : !e->defined ? kNoDashes
                         : e->value <= 0.0
                             ? "the value is 0 or below: no logarithm"
                             : "not finite";
  }
  return out;
}

Json observed_json(const analysis::Analysis& a, std::optional<KdKind> kind) {
  Json out;
  Json ret = Json::array();
  for (const analysis::FittedRow& r : a.fitted_retention) {
    Json row;
    row[k::kHCm] = r.x;
    row[k::kTheta] = r.y;
    put(row, k::kFit, r.f, "not finite");
    put(row, k::kResidual, r.r, "not finite");
    row[k::kWeight] = r.w;
    ret.push_back(std::move(row));
  }
  out[k::kRetention] = std::move(ret);
  // Without a kind the axis names fall back to K against head, so kd_x and kd_y are present even
  // when there are no K/D rows.
  const KdKind kd_kind = kind.value_or(KdKind::kKofH);
  // The prefix tells readers that the K/D figures are logarithms. D data fitted that way has kd_x
  // "theta" and kd_y "log10_D_cm2_per_d".
  const std::string log = a.log_transformed ? "log10_" : "";
  out[k::kKdX] = std::string(kd_kind == KdKind::kKofH ? k::kHCm : k::kTheta);
  out[k::kKdY] =
      log + (kd_kind == KdKind::kDofTheta ? "D_cm2_per_d" : "K_cm_per_d");
  Json kd = Json::array();
  for (const analysis::FittedRow& r : a.fitted_kd) {
    Json row;
    row[k::kX] = r.x;
    row[k::kY] = r.y;
    put(row, k::kFit, r.f, "not finite");
    put(row, k::kResidual, r.r, "not finite");
    row[k::kWeight] = r.w;
    kd.push_back(std::move(row));
  }
  out[k::kKd] = std::move(kd);
  return out;
}

Json log_json(const analysis::Analysis& a) {
  Json out;
  Json blocks = Json::array();
  for (const estimation::LogBlock& b : a.blocks) {
    Json names = Json::array();
    // Only the first NFREE entries are in use. An iteration's values come without names, so a
    // reader finds them in the block that the entry refers to.
    for (int j = 0; j < b.NFREE; ++j) names.push_back(key_in(a, b.coefficient[size_t(j)]));
    blocks.push_back({{k::kCoefficients, std::move(names)}});
  }
  out[k::kBlocks] = std::move(blocks);
  Json entries = Json::array();
  for (const estimation::LogEntry& e : a.log) {
    // Headers have no entry of their own; the blocks array above carries the coefficient names.
    if (e.kind == estimation::LogEntry::Kind::kHeader) continue;
    Json entry;
    entry[k::kKind] = log_kind(e.kind);
    entry[k::kBlock] = e.block;
    if (e.kind == estimation::LogEntry::Kind::kLine ||
        e.kind == estimation::LogEntry::Kind::kHiddenLine) {
      entry[k::kNit] = e.NIT;
      put(entry, k::kSsq, e.SSQ, "not finite");
      Json values = Json::array();
      for (int j = 0; j < e.NFREE; ++j) {
        const double v = e.b[size_t(j)];
        // An array element has no key to hang a reason on, so a value that is not finite becomes a
        // bare null. It must keep its place, or the later values would shift to the wrong
        // coefficients.
        values.push_back(std::isfinite(v) ? Json(v) : Json(nullptr));
      }
      entry[k::kValues] = std::move(values);
    }
    // Only this rule carries a value. A wcr_rule entry ends after its kind and block.
    if (e.kind == estimation::LogEntry::Kind::kExpoRule) {
      put(entry, k::kValue, e.value, "not finite");
    }
    entries.push_back(std::move(entry));
  }
  out[k::kEntries] = std::move(entries);
  return out;
}

Json correlation_json(const analysis::Analysis& a) {
  Json out;
  const int n = int(a.estimates.size());
  Json names = Json::array();
  // Rows and columns of the matrix follow the order of the estimates, so the names are taken in
  // that same order.
  for (const analysis::Estimate& e : a.estimates) names.push_back(key_in(a, e.coefficient));
  out[k::kCoefficients] = std::move(names);
  Json matrix = Json::array();
  bool singular = false;
  for (int i = 0; i < n; ++i) {
    Json row = Json::array();
    for (int j = 0; j < n; ++j) {
      // Only the lower triangle is read, and the upper half is mirrored from it: row 0, column 2
      // comes from correlation[2][0]. The written matrix is thus square and symmetric.
      const double v = j <= i ? a.correlation[size_t(i)][size_t(j)]
                              : a.correlation[size_t(j)][size_t(i)];
      if (std::isfinite(v)) {
        row.push_back(v);
      } else {
        row.push_back(nullptr);
        singular = true;
      }
    }
    matrix.push_back(std::move(row));
  }
  out[k::kMatrix] = std::move(matrix);
  // One reason serves the whole matrix. The key stands beside an array that is not null itself but
  // has null cells.
  if (singular) out[null_key(k::kMatrix)] = "the normal matrix is singular";
  return out;
}

Json table_json(const models::PropertyTable& table) {
  Json out;
  out[k::kStatus] = table_status(table.status);
  Json columns = Json::array();
  for (std::string_view c : kTableColumns) columns.push_back(std::string(c));
  out[k::kColumns] = std::move(columns);
  Json rows = Json::array();
  // The flag goes to table_cells, which decides the cells of the row. Absent and non-finite cells
  // both become null, so each row keeps the length of the columns list.
  auto add = [&](const models::PropertyTable::Row& r, bool wet_end) {
    Json row = Json::array();
    for (const std::optional<double>& v : table_cells(r, wet_end)) {
      row.push_back(v && std::isfinite(*v) ? Json(*v) : Json(nullptr));
    }
    rows.push_back(std::move(row));
  };
  for (const models::PropertyTable::Row& r : table.rows) add(r, false);
  // The closing row is held apart from table.rows and must come last. A wet end and an air entry
  // use the same row and differ in the flag passed.
  if (table.wet_end) add(table.end, true);
  if (table.air_entry) add(table.end, false);
  out[k::kRows] = std::move(rows);
  // Explains the empty cells of that one row; the rows array itself is never null.
  if (table.wet_end) {
    out[null_key(k::kRows)] =
        "the wet-end row has no log10_h, D and log10_D (h is 0)";
  }
  return out;
}

}  // namespace

std::string json_head(const FitSettings& settings, const ReadOptions& read,
                      std::span<const std::string> files) {
  // With no list of models the longer form falls back to the settings alone.
  return json_head(settings, {}, false, read, files);
}

std::string json_head(const FitSettings& settings,
                      std::span<const FitSettings> models, bool best,
                      const ReadOptions& read,
                      std::span<const std::string> files) {
  Json s;
  s[k::kModel] = model_name(settings.MTYPE);
  s[k::kMTYPE] = settings.MTYPE;
  // The fallback is a view of the one settings object, so listed has at least one element and
  // front() below is valid. It refers to the caller's object and copies nothing.
  const std::span<const FitSettings> listed =
      models.empty() ? std::span<const FitSettings>(&settings, 1) : models;
  // One classic model gets no "models" key. In the other cases model and MTYPE are assigned again,
  // which changes the values but keeps the keys where they were first put.
  if (listed.size() > 1 || !listed.front().model.empty()) {
    // The first model above, as before; every model here.
    Json names = Json::array();
    for (const FitSettings& m : listed) names.push_back(model_name(m));
    s[k::kModels] = std::move(names);
    s[k::kModel] = model_name(listed.front());
    s[k::kMTYPE] = listed.front().model.empty() ? listed.front().MTYPE : 0;
  }
  if (best) s[k::kBest] = "aicc";
  s[k::kOnly] = only_name(settings.only);
  s[k::kLinear] = settings.linear;
  s[k::kW1] = settings.W1;
  s[k::kMAXIT] = settings.MAXIT;
  s[k::kStarts] = settings.starts;
  // This and NPTS are written as constants; no option feeds them.
  s[k::kKITER] = 1;
  s[k::kNPTS] = 50;
  Json coefficients;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
    Json one;
    one[k::kState] = state_name(c.state);
    // A fixed value or a start is written only where it applies. A missing key means it was not
    // given, so no null or reason is needed.
    if (c.state == CoefficientChoice::State::kFixed) one[k::kFixed] = c.fixed;
    if (c.start) one[k::kStart] = *c.start;
    coefficients[key_of(k)] = std::move(one);
  }
  s[k::kCoefficients] = std::move(coefficients);
  s[k::kKd] = kd_kind_name(read.kd);
  if (read.id_column) s[k::kIdColumn] = *read.id_column;
  Json units;
  // Taken from the options alone, with the default unit where none was given. A unit named in a
  // column heading does not show here.
  units[k::kUnitH] = read.head ? read.head->canonical : "cm";
  units[k::kTheta] = read.water_content ? read.water_content->canonical : "fraction";
  units[k::kUnitK] = read.conductivity ? read.conductivity->canonical : "cm/d";
  units[k::kUnitD] = read.diffusivity ? read.diffusivity->canonical : "cm2/d";
  s[k::kUnits] = std::move(units);
  s[k::kFiles] = std::vector<std::string>(files.begin(), files.end());

  Json head;
  head[k::kFormat] = "kolafit-fit";
  head[k::kFormatVersion] = 1;
  head[k::kKolafit] = std::string(kVersion);
  head[k::kSettings] = std::move(s);
  // An indent of -1 keeps the text on one line and ending in exactly one brace, which the next
  // step relies on. The replace handler swaps bytes that are not valid UTF-8, as a file name may
  // hold, where the default would throw.
  std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.pop_back();  // the closing brace: the samples follow
  // The key is spelled out here because the array is opened by hand, so it has to stay equal to
  // kSamples.
  return text + ",\"samples\":[\n";
}

std::string sample_json(const SampleFit& fit, const FitSettings& settings,
                        bool first) {
  Json j;
  j[k::kId] = fit.id;
  j[k::kModel] = model_name(settings);
  const analysis::Problem* p = fit.problem ? &*fit.problem : nullptr;
  j[k::kMTYPE] = settings.model.empty() ? settings.MTYPE : 0;
  // A sample that never became a problem has no METHOD or MFIT, and the keys are left out.
  if (p != nullptr) {
    j[k::kMETHOD] = p->METHOD;
    j[k::kMFIT] = p->MFIT;
  }
  j[k::kOutcome] = outcome_name(fit.outcome);
  if (!fit.reason.empty()) j[k::kReason] = fit.reason;
  // Both conditions are needed: the fitted parts below read through fit.analysis.
  const bool fitted = fit.outcome == SampleOutcome::kFitted && fit.analysis;
  if (fitted) {
    j[k::kConverged] = fit.analysis->converged;
    j[k::kNit] = fit.analysis->NIT;
  }
  j[k::kNTheta] = fit.n_theta;
  j[k::kNKd] = fit.n_kd;
  if (fit.kd_kind) {
    j[k::kKdKind] = kd_kind_name(*fit.kd_kind);
  } else {
    j[k::kKdKind] = nullptr;
  }
  j[k::kLogKd] = !settings.linear;
  Json warnings = Json::array();
  for (const Warning& w : fit.warnings) warnings.push_back(w.text);
  j[k::kWarnings] = std::move(warnings);
  Json diagnostics = Json::array();
  for (const analysis::Diagnostic& d : fit.diagnostics) {
    diagnostics.push_back({{k::kCode, d.code}, {k::kText, d.message}});
  }
  j[k::kDiagnostics] = std::move(diagnostics);
  if (fit.starts) {
    j[k::kStarts] = {{k::kRun, fit.starts->run},
                     {k::kNearBest, fit.starts->near_best},
                     {k::kAutomaticBest, fit.starts->automatic_best}};
  }
  j[k::kCoefficients] = coefficients_of(fit, settings);
  // A score without an AICc keeps both keys as null with the same reason, so an unranked sample
  // differs from a run without scores, which lacks them.
  if (fit.score) {
    const bool scored = fit.score->aicc.has_value();
    const char* why = "no AICc: not fitted, or too few points for it";
    put(j, k::kDeltaAicc,
        scored ? std::optional(fit.score->delta_aicc) : std::nullopt, why);
    // The rank is written by hand because put() takes a double and would turn rank 1 into 1.0.
    if (scored) {
      j[k::kRank] = fit.score->rank;
    } else {
      j[k::kRank] = nullptr;
      j[null_key(k::kRank)] = why;
    }
  }
  // An abandoned sample can have an analysis too. It then still gives its changes, log and
  // evaluations, while statistics, limits, sums and correlation are kept for fitted ones.
  if (fit.analysis) {
    const analysis::Analysis& a = *fit.analysis;
    if (fitted) {
      j[k::kStatistics] = statistics_json(fit.statistics);
      j[k::kLog10Limits] = log10_limits_json(a, fit.statistics);
      const analysis::SumsOfSquares& sums = a.sums;
      j[k::kSumsOfSquares] = {{k::kRetention, sums.retention},
                              {k::kRetentionWeighted, sums.retention_weighted},
                              {k::kKd, sums.kd},
                              {k::kKdWeighted, sums.kd_weighted},
                              {k::kAll, sums.all()},
                              {k::kAllWeighted, sums.all_weighted()}};
    }
    // The weights are left out until they were computed, since a run can end before that.
    if (a.weights_computed) {
      j[k::kWeights] = {{k::kW1, a.W1}, {k::kW2, a.W2}, {k::kW12, a.W12}};
    }
    if (fitted) j[k::kCorrelation] = correlation_json(a);
    Json changes = Json::array();
    for (const analysis::SettingChange& c : a.changes) {
      Json change;
      change[k::kItem] = c.item;
      // Numbers start at 1, so 0 marks a change that concerns no single coefficient.
      change[k::kCoefficient] = c.coefficient > 0 ? Json(key_of(c.coefficient))
                                                : Json(nullptr);
      put(change, k::kBefore, c.before, "not finite");
      put(change, k::kAfter, c.after, "not finite");
      change[k::kWhy] = c.why;
      changes.push_back(std::move(change));
    }
    j[k::kChanges] = std::move(changes);
    j[k::kLog] = log_json(a);
    j[k::kEvaluations] = a.evaluations;
    if (a.has_fitted) j[k::kObserved] = observed_json(a, fit.kd_kind);
    if (a.table) j[k::kPropertyTable] = table_json(*a.table);
    if (!a.abandon_line.empty()) j[k::kAbandonLine] = a.abandon_line;
  }
  // The separator goes before a sample and not after it, so the list can stop at any point without
  // a trailing comma. The caller passes first as true for the first sample written and for no
  // other.
  return (first ? "" : ",\n") +
         j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Closes the array and the object that json_head left open. After a head with no samples this
// gives an empty array, which is still valid. The key is spelled out and has to match
// kInterrupted.
std::string json_tail(bool interrupted) {
  return std::string("\n],\"interrupted\":") + (interrupted ? "true" : "false") +
         "}\n";
}

}  // namespace batch
