#include "driver/run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "classic/data_file.h"
#include "classic/problem.h"
#include "classic/report.h"
#include "classic/run_files.h"
#include "estimation/parallel.h"
#include "frontend/keyboard.h"
#include "models/proptable.h"
#include "textio/console_helpers.h"
#include "textio/console_text.h"
#include "textio/file_identity.h"
#include "textio/files.h"
#include "textio/layout.h"
#include "textio/report.h"

namespace driver {
namespace {

constexpr textio::Layout kMissingData{
    "(10(/),14X,'CANNOT FIND INPUT FILE.  SPECIFY AN EXISTING INPUT FILE')"};
constexpr textio::Layout kNameCollision{
    "(10(/),14X,'FILE NAME ',A,' IS GIVEN TO TWO FILES.  CHANGE ONE OF THEM')"};
constexpr textio::Layout kUnreadable{
    "(10(/),14X,'CANNOT READ THE OBSERVED DATA FILE ',A,/,14X,'LINE',I7,': ',"
    "A,/,14X,A)"};
constexpr std::string_view kNotNumbers =
    "IS NOT A RECORD OF NUMBERS; THE ANALYSIS IS NOT RUN";
constexpr textio::Layout kCannotWrite{
    "(10(/),14X,'THE REPORT OF THIS RUN IS NOT COMPLETE: A FILE COULD NOT BE',"
    "' WRITTEN')"};
constexpr textio::Layout kCannotWriteWhy{"(14X,A)"};
constexpr textio::Layout kDestination{
    "(10(/),14X,'SEND OUTPUT TO PRINTER AND/OR OUTPUT FILE',/,14X,"
    "'P - To printer only',/,14X,'B - To both printer and output file',/,14X,"
    "'F - To output file only (or just hit Enter)',/,/,14X,'SELECT:',\\)"};

constexpr int kDataUnit = 5;
constexpr int kConductivityPlotUnit = 6;
constexpr int kReportUnit = 7;
constexpr int kBothUnit = 8;

// Observations from which a run evaluates its model on several threads.
constexpr int kParallelFrom = 2000;

std::string_view trimmed(const std::string& name) {
  return textio::trim_file_name(name);
}

// The bad line from screen column 27 ("LINE" I7 ": " from column 14) to
// column 80 at most.
constexpr std::size_t kShownLineWidth = 54;

// A data line as it may be shown on the console: control characters as '?'
// (a tab as a blank), and cut to end by column 80.
std::string shown_on_console(std::string_view line) {
  return textio::cut_to_width(textio::shown_on_console(line), kShownLineWidth);
}

// With the system's reason on the next line, when there is one to tell.
void pause_with(textio::Console& console, const textio::Layout& layout,
                const std::string& reason = "") {
  textio::CLEARSCREEN(console);
  console.write(layout);
  if (!reason.empty()) console.write(kCannotWriteWhy, reason);
  textio::HITRETURN(console);
}


// The two plot files of the property table, on units 5 and 6 in the order
// they are opened. A blank name leaves its unit unconnected until written.
class UnitPlotFiles final : public models::PlotFiles {
 public:
  explicit UnitPlotFiles(textio::Units& units) : units_(units) {}

  textio::RecordSink& open(std::string_view name) override {
    const int unit = opened_ == 0 ? kDataUnit : kConductivityPlotUnit;
    ++opened_;
    const std::string_view file = textio::trim_file_name(name);
    if (!file.empty()) {
      if (auto error = units_.connect_file(unit, file))
        errors_.push_back(*error);
    }
    return units_.unit(unit);
  }

  void close(textio::RecordSink& sink) override {
    for (int unit : {kDataUnit, kConductivityPlotUnit}) {
      if (&units_.unit(unit) == &sink) {
        if (auto error = units_.close(unit)) errors_.push_back(*error);
      }
    }
  }

  std::vector<std::string>& errors() { return errors_; }

 private:
  textio::Units& units_;
  int opened_ = 0;
  std::vector<std::string> errors_;
};

// Asks where the report goes and connects the report units. Returns IOUT.
// An output file that cannot be created goes to `errors`, and the run stops
// before anything is written. A printer that fails has told the console
// itself; the run goes on and the failure is told again at its end.
int connect_report(textio::Console& console, textio::Units& units,
                   const frontend::RunSettings& s,
                   std::vector<std::string>& errors) {
  textio::CLEARSCREEN(console);
  console.write(kDestination);
  const std::string line =
      frontend::keyboard_line(console, "the output destination question");
  const char answer = line.empty() ? ' ' : line[0];
  const std::string_view out = trimmed(s.OUTFILE);
  auto connect_output_file = [&](int unit) {
    if (out.empty()) return true;  // gets its file when first written
    if (auto error = units.connect_file(unit, out)) errors.push_back(*error);
    if (const auto& error = units.unit(unit).error()) {
      errors.push_back(*error);
      return false;
    }
    return true;
  };
  int IOUT = kReportUnit;
  switch (answer) {
    case 'P':
    case 'p':
      (void)units.connect_printer(kReportUnit);
      break;
    case 'B':
    case 'b':
      // The file first, so that a file that cannot be created starts no
      // printout.
      if (connect_output_file(kBothUnit)) {
        (void)units.connect_printer(kReportUnit);
      }
      IOUT = kBothUnit;
      break;
    case 'F':
    case 'f':
    case ' ':
      (void)connect_output_file(kReportUnit);
      break;
    default:
      // Unit 7 gets its file by the rule for unconnected units.
      break;
  }
  return IOUT;
}

void tell_cannot_write(textio::Console& console,
                       const std::vector<std::string>& errors) {
  textio::CLEARSCREEN(console);
  console.write(kCannotWrite);
  for (const std::string& error : errors) console.write(kCannotWriteWhy, error);
  textio::HITRETURN(console);
}

}  // namespace

RunOutcome run_analysis(textio::Console& console, textio::Units& units,
                        frontend::RunSettings& settings,
                        models::ObservationSet& obs) {
  frontend::RunSettings& s = settings;
  const bool reads_data = s.MFIT != 3;
  if (reads_data && trimmed(s.INFILE) == classic::kMissingMarker) {
    pause_with(console, kMissingData);
    return RunOutcome::kMissingData;
  }
  if (std::optional<std::string> name = classic::colliding_name("", s)) {
    textio::CLEARSCREEN(console);
    console.write(kNameCollision, *name);
    textio::HITRETURN(console);
    return RunOutcome::kNameCollision;
  }

  // The data file is read before anything is opened for writing, so that a
  // file that cannot be read leaves no trace and changes no setting.
  obs.NOBS = 0;
  obs.NRET = 0;
  classic::DataFileRead read;
  if (reads_data) {
    textio::OpenFailure failure;
    std::optional<textio::FileLines> data =
        textio::FileLines::open(trimmed(s.INFILE), failure);
    if (!data) {
      // A folder, a FIFO, a file that may not be read: say why.
      pause_with(console, kMissingData, failure.missing ? "" : failure.message);
      return RunOutcome::kMissingData;
    }
    read = classic::read_observations(*data, obs);
    if (read.status == classic::DataFileRead::Status::kMalformed) {
      textio::CLEARSCREEN(console);
      console.write(kUnreadable, trimmed(s.INFILE),
                    static_cast<int>(std::min<long>(read.line, 9999999)),
                    shown_on_console(read.text), kNotNumbers);
      textio::HITRETURN(console);
      return RunOutcome::kUnreadable;
    }
  }
  // An unconnected unit may not take a file this run reads or writes.
  std::vector<std::string> refused{std::string(trimmed(s.OUTFILE)),
                                   std::string(trimmed(s.RETFILE)),
                                   std::string(trimmed(s.CONFILE))};
  if (reads_data) refused.emplace_back(trimmed(s.INFILE));
  units.set_refused_names(std::move(refused));

  std::vector<std::string> errors;
  const int IOUT = connect_report(console, units, s, errors);
  if (!errors.empty()) {
    for (int unit : {kReportUnit, kBothUnit}) (void)units.close(unit);
    tell_cannot_write(console, errors);
    return RunOutcome::kCannotWrite;
  }
  textio::Report report(units.unit(IOUT),
                        IOUT == kBothUnit ? &units.unit(kReportUnit) : nullptr);

  // A large sample is evaluated on every core; the figures are the same.
  std::optional<estimation::ThreadPool> pool;
  analysis::Options options;
  if (obs.NOBS >= kParallelFrom && s.MAXIT != 0 && s.MFIT != 3 &&
      estimation::available_cores() > 1) {
    options.executor = &pool.emplace(estimation::available_cores());
  }
  const analysis::Analysis a =
      analysis::analyse(classic::problem_of(s, obs), options);
  pool.reset();
  UnitPlotFiles plots(units);
  classic::write_report(report, s, a, {obs.NOBS, read.records_beyond}, plots);
  const bool abandoned = a.outcome == analysis::Outcome::kAbandoned;
  classic::apply_run(s, a);
  // The observations as the run left them, prepared.
  obs.NOBS = a.NOBS;
  obs.NRET = a.NRET;
  std::copy(a.X.begin(), a.X.end(), obs.X.begin());
  std::copy(a.Y.begin(), a.Y.end(), obs.Y.begin());
  std::copy(a.W.begin(), a.W.end(), obs.W.begin());

  for (std::string& error : plots.errors()) errors.push_back(std::move(error));
  for (int unit : {kDataUnit, kConductivityPlotUnit, kReportUnit, kBothUnit}) {
    if (std::optional<std::string> error = units.close(unit)) {
      errors.push_back(*error);
    }
  }
  if (!errors.empty()) {
    tell_cannot_write(console, errors);
    return RunOutcome::kCannotWrite;
  }
  return abandoned ? RunOutcome::kAbandoned : RunOutcome::kFinished;
}

void run_program(frontend::Devices& front, textio::Units& units) {
  frontend::RunSettings settings;
  models::ObservationSet obs;
  int IFIRST = 0;
  for (;;) {
    frontend::FRONTEND(front, settings, IFIRST);
    (void)run_analysis(front.console, units, settings, obs);
  }
}

}  // namespace driver
