// The keys of kolafit's JSON (--json FILE), defined once: json_output.cpp
// writes them, and the Python package's Fit.to_dict() is the same object.
// See json_output.h for the layout; here each key with what it holds.
// Units cm, cm/d, cm2/d, 1/cm. A number that is undefined is null, and the
// key "<key>_null" beside it (kNullSuffix) says why.
#ifndef KOLA_BATCH_JSON_KEYS_H_
#define KOLA_BATCH_JSON_KEYS_H_

#include <array>
#include <string_view>

namespace batch::json_key {

// The file.
inline constexpr std::string_view kFormat = "format";  // "kolafit-fit"
inline constexpr std::string_view kFormatVersion = "format_version";  // 1
inline constexpr std::string_view kKolafit = "kolafit";  // its version
inline constexpr std::string_view kSettings = "settings";
inline constexpr std::string_view kSamples = "samples";  // in input order
// true when Ctrl-C left samples out.
inline constexpr std::string_view kInterrupted = "interrupted";

// settings: the run's; also model, MTYPE and coefficients below.
inline constexpr std::string_view kOnly =
    "only";  // data|retention|conductivity
inline constexpr std::string_view kLinear = "linear";  // --linear
inline constexpr std::string_view kW1 = "W1";
inline constexpr std::string_view kMAXIT = "MAXIT";
inline constexpr std::string_view kKITER = "KITER";
inline constexpr std::string_view kNPTS = "NPTS";
// settings.coefficients.<key>: default|fixed|free, --fix's value, --start's.
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kFixed = "fixed";
inline constexpr std::string_view kKd = "kd";  // --kd; also sums_of_squares
inline constexpr std::string_view kIdColumn = "id_column";  // --id
// settings.units: h, theta, K, D.
inline constexpr std::string_view kUnits = "units";
inline constexpr std::string_view kUnitH = "h";
inline constexpr std::string_view kTheta = "theta";  // also observed rows
inline constexpr std::string_view kUnitK = "K";
inline constexpr std::string_view kUnitD = "D";
inline constexpr std::string_view kFiles = "files";  // the inputs, in order

// A sample.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kModel = "model";  // --model's name
inline constexpr std::string_view kMTYPE = "MTYPE";  // 0: a named model
// settings: every --model given, in order (two or more, or a named one).
inline constexpr std::string_view kModels = "models";
// settings: --best's criterion ("aicc"), when given.
inline constexpr std::string_view kBest = "best";
// Two or more models: the AICc minus the sample's lowest, and the rank
// (1 the lowest; equal AICc share one); null without an AICc.
inline constexpr std::string_view kDeltaAicc = "delta_aicc";
inline constexpr std::string_view kRank = "rank";
inline constexpr std::string_view kMETHOD = "METHOD";
inline constexpr std::string_view kMFIT = "MFIT";
inline constexpr std::string_view kOutcome =
    "outcome";  // fitted|skipped|abandoned
inline constexpr std::string_view kReason = "reason";  // skipped, abandoned
inline constexpr std::string_view kConverged = "converged";  // fitted
inline constexpr std::string_view kNit = "nit";  // the final block's; also log
inline constexpr std::string_view kNTheta = "n_theta";  // points fitted
inline constexpr std::string_view kNKd = "n_kd";
inline constexpr std::string_view kKdKind =
    "kd_kind";  // k-of-h|k-of-theta|d-of-theta|null
inline constexpr std::string_view kLogKd = "log_kd";  // K/D fitted on log10
inline constexpr std::string_view kWarnings =
    "warnings";  // texts, as the CSV's
// How far to trust the fit: [{code, text}], in analysis::diagnose's order
// (empty unless fitted).
inline constexpr std::string_view kDiagnostics = "diagnostics";
// The multi-start (fitted, abandoned): {run, near_best, automatic_best};
// in settings, --starts.
inline constexpr std::string_view kStarts = "starts";
// The 95 % limits of Ks and alpha taken on log10 (fitted):
// {Ks: {lower, upper}, alpha: {...}}, each null where undefined.
inline constexpr std::string_view kLog10Limits = "log10_limits";
inline constexpr std::string_view kCoefficients = "coefficients";      // by key
inline constexpr std::string_view kStatistics = "statistics";          // fitted
inline constexpr std::string_view kSumsOfSquares = "sums_of_squares";  // fitted
inline constexpr std::string_view kWeights = "weights";          // W1, W2, W12
inline constexpr std::string_view kCorrelation = "correlation";  // fitted
inline constexpr std::string_view kChanges =
    "changes";                                   // settings the run changed
inline constexpr std::string_view kLog = "log";  // the iteration log
inline constexpr std::string_view kEvaluations =
    "evaluations";  // model evaluations
inline constexpr std::string_view kObserved =
    "observed";  // observed and fitted
inline constexpr std::string_view kPropertyTable = "property_table";
inline constexpr std::string_view kAbandonLine =
    "abandon_line";  // the report's

// coefficients.<key>: the report's name, free in the run, part of the fit,
// the start as the run took it, the final value, its standard error,
// t-value and 95 % limits (free ones).
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kFree = "free";
inline constexpr std::string_view kUsed = "used";
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kValue = "value";  // also log entries
inline constexpr std::string_view kSe = "se";
inline constexpr std::string_view kT = "t";
inline constexpr std::string_view kLo95 = "lo95";
inline constexpr std::string_view kHi95 = "hi95";

// diagnostics[]: the stable code and its sentence.
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kText = "text";

// starts: the starts run, those that ended within 0.1 % of the best sum of
// squares, and whether start 0 (the automatic start, with --start's values
// where given) was among them.
inline constexpr std::string_view kRun = "run";
inline constexpr std::string_view kNearBest = "near_best";
inline constexpr std::string_view kAutomaticBest = "automatic_best";

// log10_limits.<alpha|Ks>: the limits, 10^(log10 b -+ t SE / (b ln 10)).
inline constexpr std::string_view kLower = "lower";
inline constexpr std::string_view kUpper = "upper";

// statistics: observations used, free coefficients, and the figures of the
// summary CSV's columns of the same names.
inline constexpr std::string_view kN = "N";
inline constexpr std::string_view kFreeCount = "k";
inline constexpr std::string_view kR2 = "r2";
inline constexpr std::string_view kSsqTheta = "ssq_theta";
inline constexpr std::string_view kSsqKd = "ssq_kd";
inline constexpr std::string_view kSsqWeighted = "ssq_weighted";
inline constexpr std::string_view kRmseTheta = "rmse_theta";
inline constexpr std::string_view kRmseKd = "rmse_kd";
inline constexpr std::string_view kAic = "aic";
inline constexpr std::string_view kAicc = "aicc";
inline constexpr std::string_view kBic = "bic";

// sums_of_squares: the report's, unweighted and weighted, per group (kd
// above) and over all.
inline constexpr std::string_view kRetention = "retention";  // also observed
inline constexpr std::string_view kRetentionWeighted = "retention_weighted";
inline constexpr std::string_view kKdWeighted = "kd_weighted";
inline constexpr std::string_view kAll = "all";
inline constexpr std::string_view kAllWeighted = "all_weighted";

// weights: W1 above, and the balancing W2 and W12.
inline constexpr std::string_view kW2 = "W2";
inline constexpr std::string_view kW12 = "W12";

// correlation: the free coefficients' keys (also coefficients above) and
// the matrix in their order.
inline constexpr std::string_view kMatrix = "matrix";

// changes[]: the item (MAXIT, INDEX, VALUE, ...), the coefficient's key or
// null, the values before and after, and why.
inline constexpr std::string_view kItem = "item";
inline constexpr std::string_view kCoefficient = "coefficient";
inline constexpr std::string_view kBefore = "before";
inline constexpr std::string_view kAfter = "after";
inline constexpr std::string_view kWhy = "why";

// log: blocks[] (each with its free coefficients) and entries[] (kind
// iteration|wcr_rule|expo_rule, block, nit, ssq, values[], value).
inline constexpr std::string_view kBlocks = "blocks";
inline constexpr std::string_view kEntries = "entries";
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kBlock = "block";
inline constexpr std::string_view kSsq = "ssq";
inline constexpr std::string_view kValues = "values";

// observed: retention[] rows of h_cm, theta, fit, residual, weight; kd_x and
// kd_y name the K/D rows' x and y; kd[] rows of x, y, fit, residual, weight.
inline constexpr std::string_view kHCm = "h_cm";
inline constexpr std::string_view kFit = "fit";
inline constexpr std::string_view kResidual = "residual";
inline constexpr std::string_view kWeight = "weight";
inline constexpr std::string_view kKdX = "kd_x";
inline constexpr std::string_view kKdY = "kd_y";
inline constexpr std::string_view kX = "x";
inline constexpr std::string_view kY = "y";

// property_table: its status (rows|n_too_small|outside_domain|
// too_few_points), its columns (those of --table) and rows.
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kColumns = "columns";
inline constexpr std::string_view kRows = "rows";

// Appended to a key whose value is null: the reason.
inline constexpr std::string_view kNullSuffix = "_null";

// Every key above, for the Python package and the tests.
// clang-format off
inline constexpr std::array kEveryKey = {
    kFormat, kFormatVersion, kKolafit, kSettings, kSamples, kInterrupted,
    kOnly, kLinear, kW1, kMAXIT, kKITER, kNPTS, kState, kFixed, kKd, kIdColumn,
    kUnits, kUnitH, kTheta, kUnitK, kUnitD, kFiles, kId, kModel, kMTYPE,
    kMETHOD, kMFIT, kOutcome, kReason, kConverged, kNit, kNTheta, kNKd,
    kKdKind, kLogKd, kWarnings, kCoefficients, kStatistics, kSumsOfSquares,
    kWeights, kCorrelation, kChanges, kLog, kEvaluations, kObserved,
    kPropertyTable, kAbandonLine, kName, kFree, kUsed, kStart, kValue, kSe, kT,
    kLo95, kHi95, kN, kFreeCount, kR2, kSsqTheta, kSsqKd, kSsqWeighted,
    kRmseTheta, kRmseKd, kAic, kAicc, kBic, kRetention, kRetentionWeighted,
    kKdWeighted, kAll, kAllWeighted, kW2, kW12, kMatrix, kItem, kCoefficient,
    kBefore, kAfter, kWhy, kBlocks, kEntries, kKind, kBlock, kSsq, kValues,
    kHCm, kFit, kResidual, kWeight, kKdX, kKdY, kX, kY, kStatus, kColumns,
    kRows, kDiagnostics, kStarts, kLog10Limits, kCode, kText, kRun,
    kNearBest, kAutomaticBest, kLower, kUpper, kModels, kBest, kDeltaAicc,
    kRank};
// clang-format on

}  // namespace batch::json_key

#endif  // KOLA_BATCH_JSON_KEYS_H_
