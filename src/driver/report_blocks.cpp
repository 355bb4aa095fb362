/*
 * Prints the fixed-layout blocks of a run's report, from the header box to the closing form feed.
 * Layouts are constants whose columns must match the order of the values passed to them.
 * write_observed_and_fitted does more than print: it stores the residuals in the observation set
 * and returns the sums that write_sums_of_squares prints. It therefore needs the fitted values F
 * in place before it is called.
 */
#include "driver/report_blocks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "textio/layout.h"

namespace driver {
namespace {

constexpr textio::Layout kBoxTop{
    "(5X,67('*'),/,5X,'*',65X,'*',/,5X,'*',5X,'ANALYSIS OF SOIL HYDRAULIC "
    "PROPERTIES',23X,'*',/,5X,'*',65X,'*',/,5X,'*',5X,A60,'*',/,5X,'*',65X,"
    "'*')"};

// What stands between the two stars has to fill 65 columns, or the right edge of the box breaks.
// For the third entry, 5 blanks, 33 characters of text and 27 blanks make 65; a changed text needs
// a changed blank count.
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

constexpr textio::Layout kBoxBottom{
    "(5X,'*',5X,'MTYPE=',I2,5X,'METHOD=',I2,38X,'*',/,5X,'*',65X,'*',/,5X,"
    "67('*'))"};

// The number is part of the text, so it has to be changed together with kMaxDataRecords.
constexpr textio::Layout kRecordsLimit{
    "(/,5X,'ONLY THE FIRST 10000 RECORDS OF THE DATA FILE ARE USED')"};

constexpr textio::Layout kFittedTitle{
    "(/,/,5X,'OBSERVED AND FITTED DATA',/,5X,24('='))"};
constexpr textio::Layout kCalculatedTitle{
    "(/,/,5X,'OBSERVED AND CALCULATED VALUES (FOR CALCULATED VALUES',/,5X,"
    "29('='),'  USE THE ENTRIES LABELED \"FIT\")')"};
constexpr textio::Layout kRetentionHeading{
    "(5X,'NO',9X,'P',9X,'LOG-P',4X,'WC-OBS',4X,'WC-FIT',4X,'WC-DEV')"};
// The four fixed columns after the pressure head are its logarithm, then the observed, fitted and
// deviation values.
constexpr textio::Layout kRetentionRow{"(4X,I3,E14.4,4F10.4)"};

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
// Values in exponent form come first and their logarithms follow in fixed form; the row for
// methods 2 and 6 reverses this, as there the logarithms are the fitted quantity.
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

// Keep every printed logarithm and power of ten finite.
double log_clamped(double v) { return std::log10(std::max(v, 1e-30)); }
// An input of 40 gives 1e30, and a value of 0 passed to log_clamped gives -30.
double power_clamped(double v) { return std::pow(10.0, std::min(v, 30.0)); }

}  // namespace

void write_header_box(textio::Report& report,
                      const frontend::RunSettings& settings, int log_flag) {
  report.write(kBoxTop, std::string_view(settings.TITLE));
  const int MTYPE = settings.MTYPE;
  // A type outside 1 to 6 leaves the line out, since it would index past the table.
  if (MTYPE >= 1 && MTYPE <= 6) report.write(kModelLine[MTYPE - 1]);
  // The lines on the kind of fit appear only when there is one; with MAXIT 0 the box goes straight
  // to its bottom.
  if (settings.MAXIT != 0) {
    const int MFIT = settings.MFIT;
    // Methods 5 and 6 are the diffusivity ones, in line with the headings further up.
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

SumsOfSquares write_observed_and_fitted(textio::Report& report,
                                        models::ObservationSet& obs,
                                        const frontend::RunSettings& settings) {
  if (settings.MAXIT > 0) report.write(kFittedTitle);
  if (settings.MAXIT == 0) report.write(kCalculatedTitle);
  SumsOfSquares sums;
  if (settings.MFIT != 2) {
    report.write(kRetentionHeading);
    for (int i = 0; i < obs.NRET; ++i) {
      // The floor affects the printed logarithm alone, which cannot drop below -5; the pressure
      // head is printed as stored.
      const double log_p = std::log10(std::max(obs.X[i], 1e-5));
      // Observed minus fitted, so a positive deviation means that the fit lies below the
      // observation.
      obs.R[i] = obs.Y[i] - obs.F[i];
      sums.retention += obs.R[i] * obs.R[i];
      // The weight is applied before squaring and so enters squared: a residual of 0.2 with weight
      // 3 adds 0.04 to the plain sum and 0.36 to the weighted one.
      const double weighted = obs.R[i] * obs.W[i];
      sums.retention_weighted += weighted * weighted;
      report.write(kRetentionRow, i + 1, obs.X[i], log_p, obs.Y[i], obs.F[i],
                   obs.R[i]);
    }
    if (settings.MFIT == 1) return sums;
  }

  const int METHOD = settings.METHOD;
  // Guards the heading table. With another METHOD no rows are printed, but the residuals and sums
  // below are still formed.
  const bool known_method = METHOD >= 1 && METHOD <= 6;
  if (known_method) report.write(kKdHeading[METHOD - 1]);
  // After prepare_observations an MFIT 2 set has NRET 0, so this loop covers the whole set and its
  // rows start at 1; otherwise the numbering runs on from the retention table.
  for (int i = obs.NRET; i < obs.NOBS; ++i) {
    const double x = obs.X[i], y = obs.Y[i], f = obs.F[i];
    const double r = y - f;
    obs.R[i] = r;
    sums.kd += r * r;
    sums.kd_weighted += (r * obs.W[i]) * (r * obs.W[i]);
    const int row = i + 1;
    switch (METHOD) {
      case 1:
      case 5:
        report.write(kKdRowPlain, row, x, y, f, r, log_clamped(y),
                     log_clamped(f));
        break;
      case 2:
      // Here y and f are logarithms already, so the last two columns turn them back: a y of -3 is
      // printed beside 0.001.
      case 6:
        report.write(kKdRowLog, row, x, y, f, r, power_clamped(y),
                     power_clamped(f));
        break;
      case 3:
        // Just the observed value gets a logarithm column, because the log of the pressure head
        // takes up the room of the other one.
        report.write(kKdRowHead, row, x, log_clamped(x), y, f, r,
                     log_clamped(y));
        break;
      case 4:
        report.write(kKdRowHeadLog, row, x, log_clamped(x), y, f, r,
                     power_clamped(y));
        break;
      default:
        break;
    }
  }
  return sums;
}

void write_sums_of_squares(textio::Report& report, const SumsOfSquares& sums) {
  // The values go in row by row, unweighted before weighted; the last pair is formed here by
  // adding the two groups.
  report.write(kSumsOfSquares, sums.retention, sums.retention_weighted, sums.kd,
               sums.kd_weighted, sums.retention + sums.kd,
               sums.retention_weighted + sums.kd_weighted);
}

void write_end_of_problem(textio::Report& report) {
  report.write(kEndOfProblem);
  // Under Fortran rules a single character in an A2 field is set to the right, so a blank precedes
  // the form feed.
  report.write(kFormFeed, std::string_view("\f"));
}

}  // namespace driver
