/*
 * Renders a finished Analysis as a fixed-column text report. write_report sets the order: header
 * box, initial values and observed data first, then the iteration log, statistics, fitted tables
 * and property table as far as the outcome allows, and the closing block on every path. Each block
 * pairs a constant layout in FORTRAN format notation with values from the Analysis. MFIT decides
 * whether retention rows, K/D rows or both appear, and METHOD picks the K/D headings and row
 * layouts. Nothing is fitted here; only totals, logarithms and powers of ten are worked out for
 * display.
 */
#include "classic/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "estimation/estimate.h"
#include "estimation/statistics.h"
#include "textio/layout.h"

namespace classic {
namespace {

constexpr textio::Layout kBoxTop{
    "(5X,67('*'),/,5X,'*',65X,'*',/,5X,'*',5X,'ANALYSIS OF SOIL HYDRAULIC "
    "PROPERTIES',23X,'*',/,5X,'*',65X,'*',/,5X,'*',5X,A60,'*',/,5X,'*',65X,"
    "'*')"};

// Indexed by MTYPE - 1. The last blank count pads the text to 65 columns between the stars: the
// third entry has 5 + 33 + 27. A change of wording needs a matching change of that count, or the
// right edge of the box moves.
constexpr textio::Layout kModelLine[6] = {
    textio::Layout{"(5X,'*',5X,'VARIABLE N AND M (MUALEM-THEORY FOR K)',22X,"
                   "'*')"},
    textio::Layout{"(5X,'*',5X,'VARIABLE N AND M (BURDINE-THEORY FOR K)',21X,"
                   "'*')"},
    textio::Layout{"(5X,'*',5X,'MUALEM-BASED RESTRICTION, M=1-1/N',27X,'*')"},
    textio::Layout{"(5X,'*',5X,'BURDINE-BASED RESTRICTION, M=1-2/N',26X,'*')"},
    textio::Layout{"(5X,'*',5X,'BROOKS AND COREY EQUIVALENT (MUALEM)',24X,"
                   "'*')"},
    textio::Layout{"(5X,'*',5X,'BROOKS AND COREY EQUIVALENT (BURDINE)',23X,"
                   "'*')"},
};

constexpr textio::Layout kRetentionOnly{
    "(5X,'*',5X,'ANALYSIS OF RETENTION DATA ONLY',29X,'*')"};
constexpr textio::Layout kSimultaneousConductivity{
    "(5X,'*',5X,'SIMULTANEOUS FIT OF RETENTION AND CONDUCTIVITY DATA',9X,"
    "'*')"};
constexpr textio::Layout kSimultaneousDiffusivity{
    "(5X,'*',5X,'SIMULTANEOUS FIT OF RETENTION AND DIFFUSIVITY DATA',10X,"
    "'*')"};
constexpr textio::Layout kConductivityOnly{
    "(5X,'*',5X,'ANALYSIS OF CONDUCTIVITY DATA ONLY',26X,'*')"};
constexpr textio::Layout kDiffusivityOnly{
    "(5X,'*',5X,'ANALYSIS OF DIFFUSIVITY DATA ONLY',27X,'*')"};
constexpr textio::Layout kLogTransformed{
    "(5X,'*',5X,'FIT ON LOG-TRANSFORMED K/D DATA',29X,'*')"};

// The inner width is again 65: 5 + 6 + 2 + 5 + 7 + 2 + 38.
constexpr textio::Layout kBoxBottom{
    "(5X,'*',5X,'MTYPE=',I2,5X,'METHOD=',I2,38X,'*',/,5X,'*',65X,'*',/,5X,"
    "67('*'))"};

constexpr textio::Layout kRecordsLimit{
    "(/,5X,'ONLY THE FIRST 10000 RECORDS OF THE DATA FILE ARE USED')"};

constexpr textio::Layout kFittedTitle{
    "(/,/,5X,'OBSERVED AND FITTED DATA',/,5X,24('='))"};
constexpr textio::Layout kCalculatedTitle{
    "(/,/,5X,'OBSERVED AND CALCULATED VALUES (FOR CALCULATED VALUES',/,5X,"
    "29('='),'  USE THE ENTRIES LABELED \"FIT\")')"};
constexpr textio::Layout kRetentionHeading{
    "(5X,'NO',9X,'P',9X,'LOG-P',4X,'WC-OBS',4X,'WC-FIT',4X,'WC-DEV')"};
constexpr textio::Layout kRetentionRow{"(4X,I3,E14.4,4F10.4)"};

// Indexed by METHOD - 1. Entries 1, 2, 5 and 6 are headed by water content, 3 and 4 by pressure
// head; 5 and 6 show diffusivity. In the even entries the observed, fitted and deviation columns
// hold logarithms. Each heading must keep its columns in step with the row layout for the same
// METHOD.
constexpr textio::Layout kKdHeading[6] = {
    textio::Layout{"(/,12X,'WC',6X,'K-OBS',7X,'K-FIT',7X,'K-DEV',6X,"
                   "'LOGK-OBS',2X,'LOGK-FIT')"},
    textio::Layout{"(/,12X,'WC',5X,'LOGK-OBS',2X,'LOGK-FIT',2X,'LOGK-DEV',3X,"
                   "'K-OBS',7X,'K-FIT')"},
    textio::Layout{"(/,15X,'P',7X,'LOG-P',4X,'K-OBS',7X,'K-FIT',7X,'K-DEV',"
                   "5X,'LOGK-OBS')"},
    textio::Layout{"(/,15X,'P',7X,'LOG-P',3X,'LOGK-OBS',2X,'LOGK-FIT',2X,"
                   "'LOGK-DEV',4X,'K-OBS')"},
    textio::Layout{"(/,12X,'WC',6X,'D-OBS',7X,'D-FIT',7X,'D-DEV',6X,"
                   "'LOGD-OBS',2X,'LOGD-FIT')"},
    textio::Layout{"(/,12X,'WC',5X,'LOGD-OBS',2X,'LOGD-FIT',2X,'LOGD-DEV',4X,"
                   "'D-OBS',7X,'D-FIT')"},
};
constexpr textio::Layout kKdRowPlain{"(4X,I3,F9.4,3E12.4,2F10.4)"};      // 1, 5
constexpr textio::Layout kKdRowLog{"(4X,I3,F9.4,3F10.4,2E12.4)"};        // 2, 6
constexpr textio::Layout kKdRowHead{"(4X,I3,E13.4,F8.4,3E12.4,F10.4)"};  // 3
constexpr textio::Layout kKdRowHeadLog{"(4X,I3,E13.4,F8.4,3F10.4,E12.4)"};  // 4

constexpr textio::Layout kSumsOfSquares{
    "(/,/,5X,'SUM OF SQUARES OF OBSERVED VERSUS FITTED VALUES',/,5X,47('='),"
    "/,22X,'UNWEIGHTED',3X,'WEIGHTED',/,5X,'RETENTION DATA',2F12.5,/,5X,"
    "'COND/DIFF DATA',2F12.5,/,11X,'ALL DATA',2F12.5)"};

constexpr textio::Layout kEndOfProblem{
    "(/,/,5X,'END OF PROBLEM',/,5X,14('='),/)"};
constexpr textio::Layout kFormFeed{"(A2)"};

// The inner group at the end is used again while items remain, as in FORTRAN format reversion, so
// the title and headings appear once and every four items make one row.
constexpr textio::Layout kInitialValues{
    "(/,/,5X,'INITIAL VALUES OF THE COEFFICIENTS',/,5X,34('='),/,5X,'NO',6X,"
    "'NAME',8X,'INITIAL VALUE',3X,'INDEX',/,(4X,I3,5X,A6,4X,F12.4,7X,I3))"};

constexpr textio::Layout kObservedTitle{
    "(/,/,/,5X,'OBSERVED DATA',/,5X,13('='))"};
constexpr textio::Layout kObservedRetentionHeading{
    "(5X,'OBS. NO.',4X,'PRESSURE HEAD',5X,'WATER CONTENT',5X,"
    "'WEIGHTING COEFFICIENT')"};
constexpr textio::Layout kObservedRetentionRow{"(5X,I5,4X,F12.3,7X,F12.4,7X,F12.4)"};

constexpr textio::Layout kObservedKdHeading[6] = {
    textio::Layout{"(16X,'WATER CONTENT',6X,'CONDUCTIVITY',5X,"
                   "'WEIGHTING COEFFICIENT')"},
    textio::Layout{"(16X,'WATER CONTENT',4X,'LOG-CONDUCTIVITY',3X,"
                   "'WEIGHTING COEFFICIENT')"},
    textio::Layout{"(16X,'PRESSURE HEAD',6X,'CONDUCTIVITY',5X,"
                   "'WEIGHTING COEFFICIENT')"},
    textio::Layout{"(16X,'PRESSURE HEAD',4X,'LOG-CONDUCTIVITY',3X,"
                   "'WEIGHTING COEFFICIENT')"},
    textio::Layout{"(16X,'WATER CONTENT',6X,'DIFFUSIVITY',6X,"
                   "'WEIGHTING COEFFICIENT')"},
    textio::Layout{"(16X,'WATER CONTENT',4X,'LOG-DIFFUSIVITY',4X,"
                   "'WEIGHTING COEFFICIENT')"},
};
constexpr textio::Layout kObservedKdRow{"(5X,I5,4X,F12.4,8X,E12.4,7X,F12.4)"};
constexpr textio::Layout kObservedKdLogRow{"(5X,I5,4X,F12.4,7X,F12.4,7X,F12.4)"};

constexpr textio::Layout kWeights{
    "(/,5X,'WEIGHTING COEFFICIENTS',/,5X,22('='),/,5X,'W1=',F9.5,4X,'W2=',"
    "F9.5,5X,'W12=',F9.5)"};

constexpr textio::Layout kAbandonLine{"(/,1X,A)"};

// Keep every printed logarithm and power of ten finite.
double log_clamped(double v) { return std::log10(std::max(v, 1e-30)); }
// Only the upper side needs a cap: a logarithm of 35 gives 1E30, while a very negative one merely
// underflows to 0, which is still finite.
double power_clamped(double v) { return std::pow(10.0, std::min(v, 30.0)); }

// The statistics as the estimation renders them.
estimation::FitStatistics statistics_of(const analysis::Analysis& a) {
  estimation::FitStatistics st;
  st.NFREE = int(a.estimates.size());
  st.correlation = a.correlation;
  st.RSQUARED = a.RSQUARED;
  for (size_t j = 0; j < a.estimates.size(); ++j) {
    const analysis::Estimate& e = a.estimates[j];
    // The list is positional, so its order must follow the members of the estimation type.
    st.estimates[j] = {e.name, e.value, e.defined, e.se, e.t, e.lower,
                       e.upper};
  }
  return st;
}

// The two reasons for which write_observed_data prints the abandon line itself. write_report uses
// this test to skip the later blocks, which would print the line a second time. The condition in
// write_observed_data must name the same reasons.
bool abandoned_in_preparation(const analysis::Analysis& a) {
  return a.abandon_reason == analysis::AbandonReason::kNoLogarithm ||
         a.abandon_reason == analysis::AbandonReason::kNothingToWeight;
}

}  // namespace

void write_header_box(textio::Report& report,
                      const RunSettings& settings, int log_flag) {
  report.write(kBoxTop, std::string_view(settings.TITLE));
  const int MTYPE = settings.MTYPE;
  // A model type outside 1..6 gets no line, which also keeps the index inside the table.
  if (MTYPE >= 1 && MTYPE <= 6) report.write(kModelLine[MTYPE - 1]);
  if (settings.MAXIT != 0) {
    const int MFIT = settings.MFIT;
    // Methods up to 4 are worded as conductivity, 5 and above as diffusivity. An MFIT other than
    // 0, 1 or 2 matches none of the tests below and adds no line.
    const bool diffusivity = settings.METHOD > 4;
    if (MFIT == 1) report.write(kRetentionOnly);
    if (MFIT == 0) {
      report.write(diffusivity ? kSimultaneousDiffusivity
                               : kSimultaneousConductivity);
    }
    if (MFIT == 2) {
      report.write(diffusivity ? kDiffusivityOnly : kConductivityOnly);
    }
    if (log_flag == 1) report.write(kLogTransformed);
  }
  report.write(kBoxBottom, MTYPE, settings.METHOD);
}

void write_records_limit(textio::Report& report) {
  report.write(kRecordsLimit);
}

void write_initial_values(textio::Report& report,
                          const models::ParameterSet& params, int NOBS) {
  // Four items per coefficient, in the order the row group takes them: number, name, value, index.
  std::vector<textio::Item> items;
  for (int k = 1; k <= models::kCoefficients; ++k) {
    items.emplace_back(std::int32_t{k});
    items.emplace_back(std::string_view(params.name(k)));
    items.emplace_back(params.value(k));
    items.emplace_back(std::int32_t{NOBS > 0 ? params.flag(k) : 0});
  }
  // The number of items is known only at run time, so the block is rendered from a span and passed
  // on with put.
  report.put(
      textio::render(kInitialValues, std::span<const textio::Item>(items)));
}

void write_observed_data(textio::Report& report, const analysis::Analysis& a,
                         int POBS) {
  const int MFIT = a.MFIT;
  const int METHOD = a.METHOD;
  // POBS 1 prints the tables with title and headings. Another nonzero value leaves out the title
  // and the retention heading but keeps the rows and the K/D heading. With 0 there are no tables,
  // yet the abandon line or the weights below can still appear.
  if (POBS == 1) report.write(kObservedTitle);
  if (MFIT != 2) {
    if (POBS == 1) report.write(kObservedRetentionHeading);
    if (POBS != 0) {
      for (const analysis::PreparedRow& row : a.prepared_retention) {
        report.write(kObservedRetentionRow, row.number, row.x, row.y, row.w);
      }
    }
    // A retention-only run ends here, so it shows neither K/D rows nor weights.
    if (MFIT == 1) return;
  }
  if (POBS != 0 && METHOD >= 1 && METHOD <= 6) {
    report.write(kObservedKdHeading[METHOD - 1]);
  }
  if (POBS != 0) {
    // Logarithms fit a fixed F12.4 column; untransformed values can span many powers of ten and
    // need E12.4.
    const textio::Layout& row_layout =
        a.log_transformed ? kObservedKdLogRow : kObservedKdRow;
    for (const analysis::PreparedRow& row : a.prepared_kd) {
      report.write(row_layout, row.number, row.x, row.y, row.w);
    }
  }
  if (a.abandon_reason == analysis::AbandonReason::kNoLogarithm ||
      a.abandon_reason == analysis::AbandonReason::kNothingToWeight) {
    write_abandon_line(report, a);
    // Returning here keeps the weights block from following an abandon line.
    return;
  }
  if (a.weights_computed) report.write(kWeights, a.W1, a.W2, a.W12);
}

void write_abandon_line(textio::Report& report, const analysis::Analysis& a) {
  // Callers may test only the reason, so the outcome is checked here before anything is written.
  if (a.outcome != analysis::Outcome::kAbandoned) return;
  report.write_primary(kAbandonLine, std::string_view(a.abandon_line));
}

void write_observed_and_fitted(textio::Report& report,
                               const analysis::Analysis& a) {
  // A negative MAXIT meets neither test: the tables then follow without a title.
  if (a.MAXIT > 0) report.write(kFittedTitle);
  if (a.MAXIT == 0) report.write(kCalculatedTitle);
  if (a.MFIT != 2) {
    report.write(kRetentionHeading);
    for (const analysis::FittedRow& row : a.fitted_retention) {
      // The floor keeps the logarithm finite at a head of 0, which shows LOG-P as -5. The head
      // itself is printed unchanged.
      const double log_p = std::log10(std::max(row.x, 1e-5));
      report.write(kRetentionRow, row.number, row.x, log_p, row.y, row.f,
                   row.r);
    }
    if (a.MFIT == 1) return;
  }

  const int METHOD = a.METHOD;
  // For an unknown method there is no heading, and the default case below writes no rows either.
  const bool known_method = METHOD >= 1 && METHOD <= 6;
  if (known_method) report.write(kKdHeading[METHOD - 1]);
  for (const analysis::FittedRow& row : a.fitted_kd) {
    const double x = row.x, y = row.y, f = row.f, r = row.r;
    const int n = row.number;
    // For methods 1, 3 and 5, y and f are plain values and the derived columns are their
    // logarithms; for 2, 4 and 6 they are logarithms and the derived columns are powers of ten. A
    // plain .01 thus gets -2 beside it, and a logarithm of -2 gets .01.
    switch (METHOD) {
      case 1:
      case 5:
        report.write(kKdRowPlain, n, x, y, f, r, log_clamped(y),
                     log_clamped(f));
        break;
      case 2:
      case 6:
        report.write(kKdRowLog, n, x, y, f, r, power_clamped(y),
                     power_clamped(f));
        break;
      case 3:
        // LOG-P takes one column here, so only the observed value is shown in its other form. The
        // floor is 1e-30, not the 1e-5 of the retention table: a head of 0 would give -30.0000,
        // which just fills F8.4.
        report.write(kKdRowHead, n, x, log_clamped(x), y, f, r,
                     log_clamped(y));
        break;
      case 4:
        report.write(kKdRowHeadLog, n, x, log_clamped(x), y, f, r,
                     power_clamped(y));
        break;
      default:
        break;
    }
  }
}

void write_sums_of_squares(textio::Report& report,
                           const analysis::SumsOfSquares& sums) {
  // The values go out in pairs, unweighted then weighted: retention, K/D and their total.
  report.write(kSumsOfSquares, sums.retention, sums.retention_weighted, sums.kd,
               sums.kd_weighted, sums.retention + sums.kd,
               sums.retention_weighted + sums.kd_weighted);
}

void write_end_of_problem(textio::Report& report) {
  report.write(kEndOfProblem);
  // One character in an A2 field is set to the right, so the record is a blank followed by the
  // form feed.
  report.write(kFormFeed, std::string_view("\f"));
}

RunSettings settings_as_adjusted(const RunSettings& settings,
                                 const analysis::Analysis& a) {
  RunSettings s = settings;
  s.MTYPE = a.MTYPE;
  s.MFIT = a.MFIT;
  s.MAXIT = a.MAXIT;
  if (a.property_table) s.PALL = 1;
  // These are the starting coefficients, not the results: apply_run is the one that copies
  // a.parameters.
  s.params = a.initial;
  return s;
}

void write_report(textio::Report& report, const RunSettings& settings,
                  const analysis::Analysis& a, const ReportInput& input,
                  models::PlotFiles& plots) {
  // Only the header box needs the adjusted copy. POBS and the plot file names are read from the
  // caller's settings further down.
  const RunSettings s = settings_as_adjusted(settings, a);
  write_header_box(report, s, a.log_transformed ? 1 : 0);
  if (input.records_beyond) write_records_limit(report);
  write_initial_values(report, a.initial, input.NOBS);
  if (input.NOBS > 0) write_observed_data(report, a, settings.POBS);
  // A cancelled run, or one abandoned in preparation, goes straight to the closing block, with no
  // iteration log.
  if (!abandoned_in_preparation(a) && a.outcome != analysis::Outcome::kCancelled) {
    estimation::write_fit_log(report, a.log, a.blocks);
    // Statistics need a completed fit; a run abandoned later shows its log and then the abandon
    // line instead.
    if (a.outcome == analysis::Outcome::kFitted) {
      estimation::write_fit_statistics(report, statistics_of(a));
    }
    if (a.outcome == analysis::Outcome::kAbandoned) {
      write_abandon_line(report, a);
    } else {
      if (a.has_fitted) {
        write_observed_and_fitted(report, a);
        // With MAXIT 0 the fitted tables hold calculated values only, so no sums are printed.
        if (a.MAXIT != 0) write_sums_of_squares(report, a.sums);
      }
      // The property table does not depend on has_fitted, so a run without fitted rows can still
      // print one.
      if (a.table) {
        models::write_property_table(settings.RETFILE, settings.CONFILE,
                                     report, *a.table, plots);
      }
    }
  }
  write_end_of_problem(report);
}

}  // namespace classic
