/*
 * Turns a data file into the observation set a run works on and prints its input tables.
 * read_observations fills the arrays, with retention data in front of index NRET and K/D data from
 * there to NOBS. prepare_observations then changes the same arrays in place, and for K/D-only runs
 * moves that part to the front. It relies on NRET as the reader left it, and running it twice
 * would take logarithms and apply weights twice.
 */
#include "driver/observations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "textio/layout.h"

namespace driver {
namespace {

constexpr textio::Layout kTitleRecord{"(A60)"};

// The last parenthesised group is the table row. Under Fortran format rules it is used again while
// items remain, so one call prints all coefficients.
constexpr textio::Layout kInitialValues{
    "(/,/,5X,'INITIAL VALUES OF THE COEFFICIENTS',/,5X,34('='),/,5X,'NO',6X,"
    "'NAME',8X,'INITIAL VALUE',3X,'INDEX',/,(4X,I3,5X,A6,4X,F12.4,7X,I3))"};

constexpr textio::Layout kObservedTitle{
    "(/,/,/,5X,'OBSERVED DATA',/,5X,13('='))"};
constexpr textio::Layout kRetentionHeading{
    "(5X,'OBS. NO.',4X,'PRESSURE HEAD',5X,'WATER CONTENT',5X,"
    "'WEIGHTING COEFFICIENT')"};
constexpr textio::Layout kRetentionRow{"(5X,I5,4X,F12.3,7X,F12.4,7X,F12.4)"};

// Indexed by METHOD - 1; methods 3 and 4 have a pressure head as X, the others a water content.
constexpr textio::Layout kKdHeading[6] = {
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
constexpr textio::Layout kKdRow{"(5X,I5,4X,F12.4,8X,E12.4,7X,F12.4)"};
constexpr textio::Layout kKdLogRow{"(5X,I5,4X,F12.4,7X,F12.4,7X,F12.4)"};

constexpr textio::Layout kWeights{
    "(/,5X,'WEIGHTING COEFFICIENTS',/,5X,22('='),/,5X,'W1=',F9.5,4X,'W2=',"
    "F9.5,5X,'W12=',F9.5)"};

constexpr textio::Layout kNoLogarithm{
    "(/,5X,'OBSERVATION',I5,' HAS A K/D VALUE OF',E12.4,' WITHOUT "
    "LOGARITHM,',' THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kNothingToWeight{
    "(/,5X,'NO NONZERO CONDUCTIVITY/DIFFUSIVITY DATA TO WEIGHT, THIS CASE IS "
    "NOT',' EXECUTED')"};

// Weights below this stand for a weight not given.
constexpr double kWeightGiven = 0.001;
// Pressure heads are kept off zero, so that their logarithms exist.
constexpr double kSmallestHead = 1e-5;

// Keeps the text of the last line handed out, for the malformed-record
// message.
class TrackedLines final : public textio::LineSource {
 public:
  explicit TrackedLines(textio::LineSource& source) : source_(source) {}
  std::optional<std::string> next_line() override {
    std::optional<std::string> line = source_.next_line();
    // At the end of input the last real line is kept.
    if (line) last_ = *line;
    return line;
  }
  std::string_view name() const override { return source_.name(); }
  long line_number() const override { return source_.line_number(); }
  const std::string& last() const { return last_; }

 private:
  textio::LineSource& source_;
  std::string last_;
};

}  // namespace

DataFileRead read_observations(textio::LineSource& source,
                               models::ObservationSet& obs) {
  DataFileRead result;
  // The counts are cleared before the title is read, so a source without a title record leaves an
  // empty set and not the previous counts.
  obs.NOBS = 0;
  obs.NRET = 0;
  TrackedLines lines(source);

  std::string title;
  const std::array<textio::ReadTarget, 1> title_target{
      textio::TextTarget{&title, 60}};
  if (textio::read_formatted(kTitleRecord, lines, title_target) >= 0) {
    // The same three values across records: a null or a slash keeps the
    // value the previous record gave.
    double x = 0.0, y = 0.0, w = 0.0;
    const std::array<textio::ReadTarget, 3> targets{&x, &y, &w};
    int reads = 0;
    // The count covers separators and observations dropped for lack of room, not just stored ones.
    for (; reads < kMaxDataRecords; ++reads) {
      textio::ReadFault fault;
      const int status = textio::read_free(lines, targets, &fault);
      // A negative status is the end of the file. It may have changed some of x, y and w, but
      // nothing is stored from them.
      if (status < 0) break;
      if (status != textio::kStatusOk) {
        result.status = DataFileRead::Status::kMalformed;
        result.line = fault.line > 0 ? fault.line : lines.line_number();
        result.text = lines.last();
        break;
      }
      if (x < 0.0) {
        // Three observations, a separator and two more give NRET 3 and NOBS 5. A later separator
        // moves NRET again, so the last one counts. The negative x stays in the variable, so a
        // next record that leaves X out is a separator too.
        obs.NRET = obs.NOBS;  // the separator
        continue;
      }
      // A full set drops further observations but goes on reading, so malformed lines and the
      // record limit are still noticed.
      if (obs.NOBS >= models::ObservationSet::kCapacity) continue;
      obs.X[obs.NOBS] = x;
      obs.Y[obs.NOBS] = y;
      obs.W[obs.NOBS] = w;
      ++obs.NOBS;
    }
    if (reads == kMaxDataRecords) {
      // The copies start from the last values, as a null would keep them, and the probe changes
      // nothing in the set.
      double sx = x, sy = y, sw = w;
      const std::array<textio::ReadTarget, 3> scratch{&sx, &sy, &sw};
      // Only a record that would have been read: not an unreadable line.
      result.records_beyond =
          textio::read_free(lines, scratch) == textio::kStatusOk;
    }
  }
  // With no separator, or one ahead of all observations, the whole set counts as retention data;
  // prepare_observations undoes this for MFIT 2.
  if (obs.NRET == 0) obs.NRET = obs.NOBS;
  return result;
}

void write_initial_values(textio::Report& report,
                          const models::ParameterSet& params, int NOBS) {
  std::vector<textio::Item> items;
  for (int k = 1; k <= models::kCoefficients; ++k) {
    items.emplace_back(std::int32_t{k});
    items.emplace_back(std::string_view(params.name(k)));
    items.emplace_back(params.value(k));
    items.emplace_back(std::int32_t{NOBS > 0 ? params.flag(k) : 0});
  }
  report.put(
      textio::render(kInitialValues, std::span<const textio::Item>(items)));
}

Preparation prepare_observations(textio::Report& report,
                                 models::ObservationSet& obs,
                                 frontend::RunSettings& settings,
                                 int log_flag) {
  const int MFIT = settings.MFIT;
  const int METHOD = settings.METHOD;
  const int POBS = settings.POBS;
  if (POBS == 1) report.write(kObservedTitle);

  double SR = 0.0;
  if (MFIT != 2) {
    if (POBS == 1) report.write(kRetentionHeading);
    for (int i = 0; i < obs.NRET; ++i) {
      obs.X[i] = std::max(obs.X[i], kSmallestHead);
      // Zero and negative weights fall under the limit as well, so a weight of 0 becomes 1 and
      // does not switch an observation off.
      if (obs.W[i] < kWeightGiven) obs.W[i] = 1.0;
      SR += std::abs(obs.W[i] * obs.Y[i]);
      if (POBS != 0) {
        report.write(kRetentionRow, i + 1, obs.X[i], obs.Y[i], obs.W[i]);
      }
    }
    // SR is now the mean of |W*Y| over the retention data, the measure that the K/D data are
    // balanced against below.
    if (obs.NRET > 0) SR /= obs.NRET;
    if (MFIT == 1) return Preparation::kPrepared;
  }

  if (POBS != 0 && METHOD >= 1 && METHOD <= 6) {
    report.write(kKdHeading[METHOD - 1]);
  }
  double SK = 0.0;
  // NRET equal to NOBS means that no separator split the file, so under MFIT 2 all of it is K/D
  // data. Without this reset the loop below would not run and the set would end up empty.
  if (MFIT == 2 && obs.NRET == obs.NOBS) obs.NRET = 0;
  // With NRET 4 and NOBS 10, entries 4 to 9 move to 0 to 5. Since j never exceeds i, going upward
  // overwrites no entry that is still to be read.
  const int shift = MFIT == 2 ? obs.NRET : 0;
  for (int i = obs.NRET; i < obs.NOBS; ++i) {
    const int j = i - shift;
    obs.X[j] = obs.X[i];
    if (METHOD == 3 || METHOD == 4)
      obs.X[j] = std::max(obs.X[j], kSmallestHead);
    const double value = obs.Y[i];
    if (log_flag == 1) {
      // Written as a negation so that a NaN is refused too.
      if (!(value > 0.0)) {
        report.write_primary(kNoLogarithm, j + 1, value);
        // Leaving here keeps the set half converted: earlier Y values are already logarithms and
        // NOBS is not yet reduced, so it must not go into a fit.
        return Preparation::kNoLogarithm;
      }
      obs.Y[j] = std::log10(value);
    } else {
      obs.Y[j] = value;
    }
    obs.W[j] = obs.W[i];
    if (obs.W[j] < kWeightGiven) obs.W[j] = 1.0;
    // The sum uses Y after the logarithm, the scale on which the values are fitted.
    SK += std::abs(obs.W[j] * obs.Y[j]);
    if (POBS != 0) {
      report.write(log_flag == 1 ? kKdLogRow : kKdRow, j + 1, obs.X[j],
                   obs.Y[j], obs.W[j]);
    }
  }
  if (MFIT == 2) {
    // NOBS has to be reduced before NRET is cleared, or the number of dropped entries would be
    // lost.
    obs.NOBS -= obs.NRET;
    obs.NRET = 0;
  }

  // With no iterations there is nothing to balance: W1 and the K/D weights stay unscaled and no
  // weights block is printed.
  if (settings.MAXIT == 0) return Preparation::kPrepared;
  if (settings.W1 < kWeightGiven) settings.W1 = 1.0;
  const int kd_count = obs.NOBS - obs.NRET;
  double W2 = 1.0;
  if (MFIT != 2 && kd_count > 0) {
    SK /= kd_count;
    // Nothing to balance against: the fit would divide by zero.
    if (!(SK > 0.0)) {
      report.write_primary(kNothingToWeight);
      return Preparation::kNothingToWeight;
    }
    // Ratio of the two means: SR 0.4 and SK 2.0 give W2 0.2. With W1 at 1, the scaled K/D data
    // then have the same mean |W*Y| as the retention data.
    W2 = SR / SK;
  }
  const double W12 = settings.W1 * W2;
  report.write(kWeights, settings.W1, W2, W12);
  for (int i = obs.NRET; i < obs.NOBS; ++i) obs.W[i] *= W12;
  return Preparation::kPrepared;
}

}  // namespace driver
