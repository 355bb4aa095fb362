#include "batch/json_output.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "batch/property_table_csv.h"
#include "batch/version.h"

namespace batch {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kNullSuffix = "_null";
constexpr const char* kNoDashes = "undefined where the report prints dashes";
constexpr const char* kNotUsed = "takes no part in this fit";

// A number, or null with the reason beside it.
void put(Json& object, const std::string& key, std::optional<double> value,
         std::string_view why) {
  if (value && std::isfinite(*value)) {
    object[key] = *value;
  } else {
    object[key] = nullptr;
    object[key + kNullSuffix] = std::string(why);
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

std::string key_of(int k) {
  return k >= 1 && k <= analysis::kCoefficients
             ? std::string(analysis::kCoefficientKeys[size_t(k - 1)])
             : std::string();
}

std::string_view log_kind(estimation::LogEntry::Kind kind) {
  switch (kind) {
    case estimation::LogEntry::Kind::kHeader:
      return "header";
    case estimation::LogEntry::Kind::kLine:
      return "iteration";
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

Json coefficients_of(const SampleFit& fit) {
  Json out = Json::object();
  const analysis::Problem* p = fit.problem ? &*fit.problem : nullptr;
  const analysis::Analysis* a =
      fit.outcome == SampleOutcome::kFitted && fit.analysis ? &*fit.analysis
                                                            : nullptr;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    Json c;
    c["name"] = std::string(kReportNames[size_t(k - 1)]);
    if (p == nullptr) {
      out[key_of(k)] = c;
      continue;
    }
    const bool used = coefficient_used(k, p->MFIT, p->METHOD);
    const bool free =
        a != nullptr ? a->initial.flag(k) != 0 : p->coefficients[size_t(k - 1)].free;
    c["free"] = free;
    c["used"] = used;
    // The start as the run adjusted it (m follows from n under the tied
    // models).
    put(c, "start",
        fit.analysis ? fit.analysis->initial.value(k)
                     : p->coefficients[size_t(k - 1)].value,
        "");
    if (a != nullptr) {
      std::optional<double> value;
      if (used) value = a->values[size_t(k - 1)];
      put(c, "value", value, kNotUsed);
      const analysis::Estimate* e = nullptr;
      for (const analysis::Estimate& each : a->estimates) {
        if (each.coefficient == k) e = &each;
      }
      if (e != nullptr) {
        const bool d = e->defined;
        put(c, "se", d ? std::optional(e->se) : std::nullopt, kNoDashes);
        put(c, "t", d ? std::optional(e->t) : std::nullopt, kNoDashes);
        put(c, "lo95", d ? std::optional(e->lower) : std::nullopt, kNoDashes);
        put(c, "hi95", d ? std::optional(e->upper) : std::nullopt, kNoDashes);
      }
    }
    out[key_of(k)] = c;
  }
  return out;
}

Json statistics_json(const FitStatistics& s) {
  Json out;
  out["N"] = s.N;
  out["k"] = s.k;
  put(out, "r2", s.r2, "observed or fitted values without spread");
  put(out, "ssq_theta", s.ssq_theta, "no retention data fitted");
  put(out, "ssq_kd", s.ssq_kd, "no K/D data fitted");
  put(out, "ssq_weighted", s.ssq_weighted, "not finite");
  put(out, "rmse_theta", s.rmse_theta, "no retention data fitted");
  put(out, "rmse_kd", s.rmse_kd, "no K/D data fitted");
  const char* no_log = "ssq_weighted is 0: no logarithm";
  put(out, "aic", s.aic, no_log);
  put(out, "aicc", s.aicc,
      s.aic ? "N - k - 1 is 0 or less" : no_log);
  put(out, "bic", s.bic, no_log);
  return out;
}

Json observed_json(const analysis::Analysis& a, std::optional<KdKind> kind) {
  Json out;
  Json ret = Json::array();
  for (const analysis::FittedRow& r : a.fitted_retention) {
    Json row;
    row["h_cm"] = r.x;
    row["theta"] = r.y;
    put(row, "fit", r.f, "not finite");
    put(row, "residual", r.r, "not finite");
    row["weight"] = r.w;
    ret.push_back(std::move(row));
  }
  out["retention"] = std::move(ret);
  const KdKind k = kind.value_or(KdKind::kKofH);
  const std::string log = a.log_transformed ? "log10_" : "";
  out["kd_x"] = k == KdKind::kKofH ? "h_cm" : "theta";
  out["kd_y"] = log + (k == KdKind::kDofTheta ? "D_cm2_per_d" : "K_cm_per_d");
  Json kd = Json::array();
  for (const analysis::FittedRow& r : a.fitted_kd) {
    Json row;
    row["x"] = r.x;
    row["y"] = r.y;
    put(row, "fit", r.f, "not finite");
    put(row, "residual", r.r, "not finite");
    row["weight"] = r.w;
    kd.push_back(std::move(row));
  }
  out["kd"] = std::move(kd);
  return out;
}

Json log_json(const analysis::Analysis& a) {
  Json out;
  Json blocks = Json::array();
  for (const estimation::LogBlock& b : a.blocks) {
    Json names = Json::array();
    for (int j = 0; j < b.NFREE; ++j) names.push_back(key_of(b.coefficient[size_t(j)]));
    blocks.push_back({{"coefficients", std::move(names)}});
  }
  out["blocks"] = std::move(blocks);
  Json entries = Json::array();
  for (const estimation::LogEntry& e : a.log) {
    if (e.kind == estimation::LogEntry::Kind::kHeader) continue;
    Json entry;
    entry["kind"] = log_kind(e.kind);
    entry["block"] = e.block;
    if (e.kind == estimation::LogEntry::Kind::kLine ||
        e.kind == estimation::LogEntry::Kind::kHiddenLine) {
      entry["nit"] = e.NIT;
      put(entry, "ssq", e.SSQ, "not finite");
      Json values = Json::array();
      for (int j = 0; j < e.NFREE; ++j) {
        const double v = e.b[size_t(j)];
        values.push_back(std::isfinite(v) ? Json(v) : Json(nullptr));
      }
      entry["values"] = std::move(values);
    }
    if (e.kind == estimation::LogEntry::Kind::kExpoRule) {
      put(entry, "value", e.value, "not finite");
    }
    entries.push_back(std::move(entry));
  }
  out["entries"] = std::move(entries);
  return out;
}

Json correlation_json(const analysis::Analysis& a) {
  Json out;
  const int n = int(a.estimates.size());
  Json names = Json::array();
  for (const analysis::Estimate& e : a.estimates) names.push_back(key_of(e.coefficient));
  out["coefficients"] = std::move(names);
  Json matrix = Json::array();
  bool singular = false;
  for (int i = 0; i < n; ++i) {
    Json row = Json::array();
    for (int j = 0; j < n; ++j) {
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
  out["matrix"] = std::move(matrix);
  if (singular) out["matrix_null"] = "the normal matrix is singular";
  return out;
}

Json table_json(const models::PropertyTable& table) {
  Json out;
  out["status"] = table_status(table.status);
  Json columns = Json::array();
  for (std::string_view c : kTableColumns) columns.push_back(std::string(c));
  out["columns"] = std::move(columns);
  Json rows = Json::array();
  auto add = [&](const models::PropertyTable::Row& r, bool wet_end) {
    Json row = Json::array();
    for (const std::optional<double>& v : table_cells(r, wet_end)) {
      row.push_back(v && std::isfinite(*v) ? Json(*v) : Json(nullptr));
    }
    rows.push_back(std::move(row));
  };
  for (const models::PropertyTable::Row& r : table.rows) add(r, false);
  if (table.wet_end) add(table.end, true);
  if (table.air_entry) add(table.end, false);
  out["rows"] = std::move(rows);
  if (table.wet_end) {
    out["rows_null"] =
        "the wet-end row has no log10_h, D and log10_D (h is 0)";
  }
  return out;
}

}  // namespace

std::string json_head(const FitSettings& settings, const ReadOptions& read,
                      std::span<const std::string> files) {
  Json s;
  s["model"] = model_name(settings.MTYPE);
  s["MTYPE"] = settings.MTYPE;
  s["only"] = only_name(settings.only);
  s["linear"] = settings.linear;
  s["W1"] = settings.W1;
  s["MAXIT"] = settings.MAXIT;
  s["KITER"] = 1;
  s["NPTS"] = 50;
  Json coefficients;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
    Json one;
    one["state"] = state_name(c.state);
    if (c.state == CoefficientChoice::State::kFixed) one["fixed"] = c.fixed;
    if (c.start) one["start"] = *c.start;
    coefficients[key_of(k)] = std::move(one);
  }
  s["coefficients"] = std::move(coefficients);
  s["kd"] = kd_kind_name(read.kd);
  if (read.id_column) s["id_column"] = *read.id_column;
  Json units;
  units["h"] = read.head ? read.head->canonical : "cm";
  units["theta"] = read.water_content ? read.water_content->canonical : "fraction";
  units["K"] = read.conductivity ? read.conductivity->canonical : "cm/d";
  units["D"] = read.diffusivity ? read.diffusivity->canonical : "cm2/d";
  s["units"] = std::move(units);
  s["files"] = std::vector<std::string>(files.begin(), files.end());

  Json head;
  head["format"] = "kolafit-fit";
  head["format_version"] = 1;
  head["kolafit"] = std::string(kVersion);
  head["settings"] = std::move(s);
  std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.pop_back();  // the closing brace: the samples follow
  return text + ",\"samples\":[\n";
}

std::string sample_json(const SampleFit& fit, const FitSettings& settings,
                        bool first) {
  Json j;
  j["id"] = fit.id;
  j["model"] = model_name(settings.MTYPE);
  const analysis::Problem* p = fit.problem ? &*fit.problem : nullptr;
  j["MTYPE"] = settings.MTYPE;
  if (p != nullptr) {
    j["METHOD"] = p->METHOD;
    j["MFIT"] = p->MFIT;
  }
  j["outcome"] = outcome_name(fit.outcome);
  if (!fit.reason.empty()) j["reason"] = fit.reason;
  const bool fitted = fit.outcome == SampleOutcome::kFitted && fit.analysis;
  if (fitted) {
    j["converged"] = fit.analysis->converged;
    j["nit"] = fit.analysis->NIT;
  }
  j["n_theta"] = fit.n_theta;
  j["n_kd"] = fit.n_kd;
  if (fit.kd_kind) {
    j["kd_kind"] = kd_kind_name(*fit.kd_kind);
  } else {
    j["kd_kind"] = nullptr;
  }
  j["log_kd"] = !settings.linear;
  j["warnings"] = fit.warnings;
  j["coefficients"] = coefficients_of(fit);
  if (fit.analysis) {
    const analysis::Analysis& a = *fit.analysis;
    if (fitted) {
      j["statistics"] = statistics_json(fit.statistics);
      const analysis::SumsOfSquares& sums = a.sums;
      j["sums_of_squares"] = {{"retention", sums.retention},
                              {"retention_weighted", sums.retention_weighted},
                              {"kd", sums.kd},
                              {"kd_weighted", sums.kd_weighted},
                              {"all", sums.all()},
                              {"all_weighted", sums.all_weighted()}};
    }
    if (a.weights_computed) {
      j["weights"] = {{"W1", a.W1}, {"W2", a.W2}, {"W12", a.W12}};
    }
    if (fitted) j["correlation"] = correlation_json(a);
    Json changes = Json::array();
    for (const analysis::SettingChange& c : a.changes) {
      Json change;
      change["item"] = c.item;
      change["coefficient"] = c.coefficient > 0 ? Json(key_of(c.coefficient))
                                                : Json(nullptr);
      put(change, "before", c.before, "not finite");
      put(change, "after", c.after, "not finite");
      change["why"] = c.why;
      changes.push_back(std::move(change));
    }
    j["changes"] = std::move(changes);
    j["log"] = log_json(a);
    j["evaluations"] = a.evaluations;
    if (a.has_fitted) j["observed"] = observed_json(a, fit.kd_kind);
    if (a.table) j["property_table"] = table_json(*a.table);
    if (!a.abandon_line.empty()) j["abandon_line"] = a.abandon_line;
  }
  return (first ? "" : ",\n") +
         j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_tail(bool interrupted) {
  return std::string("\n],\"interrupted\":") + (interrupted ? "true" : "false") +
         "}\n";
}

}  // namespace batch
