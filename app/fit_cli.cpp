// kolafit fit: its options and help text.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/multistart.h"
#include "batch/fit_command.h"
#include "batch/fit_settings.h"
#include "batch/numbers.h"
#include "batch/sample.h"
#include "batch/units.h"
#include "figures/output.h"
#include "kolafit_cli.h"

namespace kolafit {
namespace {

// Turns the options of kolafit fit into a batch::FitRequest and runs it. add_fit_command binds the
// options to a shared FitOptions; once the subcommand is parsed, its callback merely stores a
// closure in command, which main calls later. That closure lets request_of check the texts and
// fill the request, then calls batch::run_fit, or prints one usage message and returns kExitUsage.
// The CLI::Option pointers kept beside the texts tell a typed value from a default, so the app
// that owns them must still exist when the command runs.
constexpr const char* kFitDescription =
    "fit measured data without a control file, one fit per sample";

// A raw string literal: quotes and line breaks need no escape, but a closing parenthesis directly
// followed by a double quote would end the text early.
constexpr const char* kFitFooter = R"(Fits CSV tables (long format, many samples a file) and classic observed data
files, one fit per sample, without a control file.

Input:
  A CSV file has a header row; its columns are found by these names, any
  letter case, with an optional unit after '_' (h_kPa, theta_percent,
  K_cm_per_day, D_cm2_per_day):
    sample id      code, id, sample (the first that exists), or --id NAME
    head           h, head, suction, pressure_head
    water content  theta, wc, water_content
    conductivity   K, conductivity
    diffusivity    D, diffusivity
    weight         w, weight
  Samples are the rows of one id, in the order of first appearance, going
  through the files in the order given; retention and K/D in separate files
  are joined by id. A CSV file without an id column is one sample, and so is
  a classic observed data file (a file whose first line names no known
  column); its id is the file name without extension. A unit in a column
  name sets that column's unit; a flag that contradicts it is an error.
  Heads are suctions (all negative heads are taken as suctions); empty cells
  are values not measured; a weight below 0.001 counts as 1.

Output:
  Heads in cm, K in cm/d, D in cm2/d, alpha in 1/cm, Ks in cm/d. A table on
  standard output, one row per sample; reasons for skipped and abandoned
  samples also on standard error. --csv columns: id, model, outcome,
  converged, nit, n_theta, n_kd, then for each of theta_r, theta_s,
  alpha_per_cm, n, m, l, Ks_cm_per_d the value and <name>_se, <name>_lo95,
  <name>_hi95, then r2, ssq_theta, ssq_kd, ssq_weighted, rmse_theta,
  rmse_kd, aic, aicc, bic, warnings, then diagnostics (codes separated by
  ';'), diagnostic_texts, Ks_log10_lower, Ks_log10_upper,
  alpha_log10_lower, alpha_log10_upper (the 95 % limits taken on log10),
  starts, starts_near_best (within 0.1 % of the best sum of squares),
  automatic_start_best, delta_aicc, rank (among the models of one sample;
  empty with one model), then the value, _se, _lo95, _hi95 of h_m_cm,
  sigma, w2, alpha2_per_cm, n2, h_r_cm, h_max_cm, omega. With several
  --model names, one row per sample and model. Every file is written whole: after Ctrl-C it holds
  the samples done, and no others.
  --plot DIR: each fitted or abandoned sample's figures, named as its
  --report file with -retention and -conductivity (or -diffusivity, where
  the sample has K/D data) before the extension: the observed points, the
  fitted curve, the residuals and the coefficients with their standard
  errors. --overview FILE: one PDF of every sample's retention fit, 20
  small panels a page, skipped and abandoned samples with their reason.

Starts:
  Every free coefficient starts at the automatic start from the sample's
  own data (--start NAME=VALUE: at VALUE); --starts N runs the fit from N
  deterministic starts spread around it and keeps the best. A sample
  without a sensible automatic start is skipped with the reason.

Examples:
  kolafit fit lab_drying_h_t.csv
  kolafit fit lab_drying_h_t.csv lab_drying_h_k.csv --csv fits.csv --json fits.json
  kolafit fit HOLLERN.DAT --kd k-of-h --free l --report reports
  kolafit fit lab_drying_h_t.csv --plot figures --plot-format svg,png --overview all.pdf
  kolafit fit evap.csv --h-unit kPa --k-unit cm/h --model vg-free-mualem --fix l=0.5

Exit codes: 0 every sample fitted (converged or stopped at MAXIT); 1 some
sample skipped or abandoned; 2 usage error, an input file that cannot be
opened or whose header names no known column, an output that cannot be
written; 130 interrupted by Ctrl-C.)";

// Holds the values as CLI11 stores them, mostly unchecked text; request_of does the checking. The
// initial values are what an option has when it is not typed.
struct FitOptions {
  std::vector<std::string> files;
  std::string kd = "k-of-h";
  std::string id;
  // These defaults go through the same parser as typed units, but they do not reach the request: a
  // unit is copied there only when its flag was given.
  std::string h_unit = "cm", k_unit = "cm/d", d_unit = "cm2/d",
              theta_unit = "fraction";
  std::string model = "vg-mualem";
  std::string best;
  std::string only;
  bool linear = false;
  std::vector<std::string> fix, free, start;
  double W1 = 1.0;
  int MAXIT = 100;
  // The help of --starts prints the same constant, so the two cannot drift apart.
  int starts = analysis::kDefaultStarts;
  std::string csv, json, report, table;
  std::string plot, plot_format = "png", overview;
  // 0 stands for one job per available processor; request_of replaces it.
  int jobs = 0;
  bool quiet = false;

  // Null until add_fit_command sets them. request_of reads count() through them without a null
  // check, so each pointer needs its option registered first.
  CLI::Option* kd_option = nullptr;
  CLI::Option* id_option = nullptr;
  // In the order head, conductivity, diffusivity, water content; the units table in request_of
  // uses the same indexes.
  CLI::Option* unit_options[4] = {};
  // In the order csv, json, report, table, matched by the outputs and texts arrays in request_of.
  CLI::Option* output_options[4] = {};
  // 0 is --plot, 1 is --plot-format and 2 is --overview.
  CLI::Option* plot_options[3] = {};
};

// The request, or a usage message.
std::optional<std::string> request_of(const FitOptions& o,
                                      batch::FitRequest& r) {
  // r is filled step by step as the checks pass, so after a returned message it is only partly set
  // and must not be run. An empty result means success.
  r.files = o.files;
  const std::optional<batch::KdKind> kd = batch::parse_kd_kind(o.kd);
  if (!kd) {
    return "--kd '" + o.kd + "': expected k-of-h, k-of-theta or d-of-theta";
  }
  r.read.kd = *kd;
  // The kind is set even when it is just the default; this flag lets the reader of the files tell
  // a typed --kd k-of-h from no --kd.
  r.read.kd_given = o.kd_option->count() > 0;
  // Left unset without --id, which keeps the search for the usual id column names apart from a
  // column the user asked for.
  if (o.id_option->count() > 0) r.read.id_column = o.id;

  // Ties a flag's spelling, for the message, to its text, the quantity that decides which units
  // are valid, and the request field to fill.
  struct UnitFlag {
    const char* flag;
    const std::string* text;
    batch::Quantity quantity;
    std::optional<batch::Unit>* target;
  };
  const UnitFlag units[4] = {
      {"--h-unit", &o.h_unit, batch::Quantity::kHead, &r.read.head},
      {"--k-unit", &o.k_unit, batch::Quantity::kConductivity,
       &r.read.conductivity},
      {"--d-unit", &o.d_unit, batch::Quantity::kDiffusivity,
       &r.read.diffusivity},
      {"--theta-unit", &o.theta_unit, batch::Quantity::kWaterContent,
       &r.read.water_content},
  };
  // With --k-unit cm/h alone, i = 1 parses cm/h as a conductivity unit and sets
  // r.read.conductivity; the other three defaults parse too, but their targets stay empty.
  for (int i = 0; i < 4; ++i) {
    const UnitFlag& u = units[i];
    std::optional<batch::Unit> unit = batch::parse_unit(u.quantity, *u.text);
    if (!unit) {
      return std::string(u.flag) + " '" + *u.text + "': expected " +
             std::string(batch::unit_choices(u.quantity));
    }
    // An empty target means that no flag was given. Copying the default here would make it look
    // like a typed unit, and a column named h_kPa would then seem to contradict a --h-unit nobody
    // wrote.
    if (o.unit_options[i]->count() > 0) *u.target = std::move(unit);
  }

  // The list is parsed twice. This first pass checks the names and yields the first model as the
  // base to which the coefficient flags are applied; the second pass builds each model from that
  // base.
  batch::ModelList models = batch::parse_model_list(o.model, r.fit);
  if (!models.error.empty()) return "--model '" + o.model + "': " + models.error;
  // front() relies on a list without an error holding at least one model.
  r.fit = models.models.front();
  // No --only means both parts of the data; an empty text counts as not given.
  if (o.only.empty()) {
    r.fit.only = batch::Only::kData;
  } else if (o.only == "retention") {
    r.fit.only = batch::Only::kRetention;
  } else if (o.only == "conductivity") {
    r.fit.only = batch::Only::kConductivity;
  } else {
    return "--only '" + o.only + "': expected retention or conductivity";
  }
  r.fit.linear = o.linear;
  // The flags are applied by kind, --fix, then --free, then --start, whatever their order on the
  // command line. Within one kind the typed order is kept, and the first error ends the check.
  for (const std::string& text : o.fix) {
    if (auto error = batch::apply_fix(r.fit, text)) return error;
  }
  for (const std::string& text : o.free) {
    if (auto error = batch::apply_free(r.fit, text)) return error;
  }
  for (const std::string& text : o.start) {
    if (auto error = batch::apply_start(r.fit, text)) return error;
  }
  // Every model with the coefficient flags applied.
  models = batch::parse_model_list(o.model, r.fit);
  // One model that refuses its settings refuses the whole command, even if the others in the list
  // would accept them, so no sample is fitted with part of the list.
  for (const batch::FitSettings& m : models.models) {
    if (auto error = batch::settings_refusal(m)) return error;
  }
  if (!o.best.empty() && o.best != "aicc") {
    return "--best '" + o.best + "': expected aicc";
  }
  r.best = !o.best.empty();
  // A single model without --best travels in r.fit alone and r.models stays as it was. --best
  // fills the list even for one model. The list is moved from here, so models must not be read
  // after this line.
  if (models.models.size() > 1 || r.best) r.models = std::move(models.models);
  // Written as a negation so that NaN is refused too: NaN >= 0.0 is false, while a plain W1 < 0.0
  // test would let it through.
  if (!(o.W1 >= 0.0)) return "--w1 " + batch::shortest(o.W1) + ": expected 0 or more";
  r.fit.W1 = o.W1;
  if (o.MAXIT < 1) return "--maxit " + std::to_string(o.MAXIT) + ": expected 1 or more";
  r.fit.MAXIT = o.MAXIT;
  r.fit.starts = o.starts;  // CLI11 checked its range
  // Pointers to the request's optional fields, so that one loop can fill the four of them; an
  // output whose option was not typed stays empty.
  std::optional<std::string>* outputs[4] = {&r.csv, &r.json, &r.report_dir,
                                            &r.table_dir};
  const std::string* texts[4] = {&o.csv, &o.json, &o.report, &o.table};
  for (int i = 0; i < 4; ++i) {
    if (o.output_options[i]->count() > 0) *outputs[i] = *texts[i];
  }
  // Comes before the --plot-format check, which looks at r.plot_dir to learn whether --plot was
  // given.
  if (o.plot_options[0]->count() > 0) r.plot_dir = o.plot;
  if (o.plot_options[2]->count() > 0) r.overview = o.overview;
  // Without --plot-format the request keeps its own default formats, and the text in o.plot_format
  // is not parsed.
  if (o.plot_options[1]->count() > 0) {
    if (!r.plot_dir) return std::string("--plot-format needs --plot");
    std::optional<std::vector<plot::Format>> formats =
        figures::parse_formats(o.plot_format);
    if (!formats) {
      return "--plot-format '" + o.plot_format +
             "': expected svg, png or pdf, separated by commas";
    }
    r.plot_formats = std::move(*formats);
  }
  if (o.jobs < 0) return "--jobs " + std::to_string(o.jobs) + ": expected 1 or more";
  // On a machine where the process may use 8 processors, no --jobs gives 8 and --jobs 3 gives 3;
  // negative values were refused above.
  r.jobs = o.jobs == 0 ? available_processors() : o.jobs;
  // The progress bar needs a terminal on standard error; redirected to a file or a pipe, it is off
  // even without --quiet.
  r.progress = !o.quiet && ::isatty(STDERR_FILENO) == 1;
  return std::nullopt;
}

}  // namespace

// Asks for the affinity mask first, since it can be narrower than the machine: under taskset with
// 2 of 8 processors this returns 2, not 8. If the mask cannot be read or is empty, the count of
// online processors is used, and 1 if that is unknown too, so the result is at least 1.
int available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

// Registers the options and the callback; nothing is checked against the data or run here. Both
// app and command are used after this returns, command through a reference in the callback, so the
// caller keeps them alive through the parse and the run.
void add_fit_command(CLI::App& app, Command& command) {
  // Shared because CLI11 writes into these fields during the parse, after this function has
  // returned. The callback and the stored command each hold a copy of the pointer; a local object
  // would leave the bound references dangling.
  auto options = std::make_shared<FitOptions>();
  FitOptions& o = *options;
  CLI::App* fit = app.add_subcommand("fit", kFitDescription);
  fit->footer(kFitFooter);
  fit->add_option("FILE", o.files, "CSV tables and classic data files")
      ->required();
  o.kd_option = fit->add_option(
      "--kd", o.kd,
      "what the K/D records of a classic file are, and what K is against in "
      "a CSV file with both a head and a water content column: "
      "k-of-h|k-of-theta|d-of-theta (default k-of-h)");
  o.id_option = fit->add_option(
      "--id", o.id, "the column of the sample id (default: the first of code, id, sample)");
  o.unit_options[0] = fit->add_option("--h-unit", o.h_unit,
                                      "cm|mm|m|hPa|kPa|MPa|bar|pF (default cm)");
  o.unit_options[1] = fit->add_option(
      "--k-unit", o.k_unit, "cm/d|cm/h|cm/s|mm/h|m/d|m/s (default cm/d)");
  o.unit_options[2] =
      fit->add_option("--d-unit", o.d_unit, "cm2/d|cm2/s|m2/s (default cm2/d)");
  o.unit_options[3] = fit->add_option("--theta-unit", o.theta_unit,
                                      "fraction|percent (default fraction)");
  fit->add_option("--model", o.model,
                  "vg-free-mualem|vg-free-burdine|vg-mualem|vg-burdine|"
                  "bc-mualem|bc-burdine (MTYPE 1-6; default vg-mualem), "
                  "kosugi-mualem|durner-mualem|fx-mualem|pdi; several "
                  "separated by commas, or all: each sample fitted with each");
  fit->add_option("--best", o.best,
                  "aicc: keep the model of the lowest AICc per sample");
  fit->add_option("--only", o.only,
                  "retention|conductivity: fit that part of the data alone");
  fit->add_flag("--linear", o.linear,
                "fit K and D as they are, not on their logarithm");
  // Without allow_extra_args(false) a vector option goes on taking values, so in "--fix l=0.5
  // data.csv" the file name would be read as a second coefficient. take_all keeps the value of
  // each repeated --fix. The same holds for --free and --start.
  fit->add_option("--fix", o.fix,
                  "NAME=VALUE: hold a coefficient (theta_r, theta_s, alpha, "
                  "n, m, l, Ks) at VALUE; repeatable")
      ->allow_extra_args(false)
      ->take_all();
  fit->add_option("--free", o.free, "NAME: fit a coefficient; repeatable")
      ->allow_extra_args(false)
      ->take_all();
  fit->add_option("--start", o.start,
                  "NAME=VALUE: start a free coefficient at VALUE; repeatable")
      ->allow_extra_args(false)
      ->take_all();
  fit->add_option("--w1", o.W1,
                  "weight of the K/D data against the retention data "
                  "(default 1)");
  fit->add_option("--maxit", o.MAXIT, "most iterations (default 100)");
  // The range is checked during the parse, so a bad value is reported by main's handler for parse
  // errors, and request_of can copy the number unchecked.
  fit->add_option("--starts", o.starts,
                  "starts of the multi-start: the automatic start and N - 1 "
                  "spread around it, the best fit kept; 1: the automatic "
                  "start alone (default " +
                      std::to_string(analysis::kDefaultStarts) + ")")
      ->check(CLI::Range(1, batch::kMostStarts));
  o.output_options[0] =
      fit->add_option("--csv", o.csv, "write the summary CSV to FILE");
  o.output_options[1] = fit->add_option(
      "--json", o.json, "write everything of every analysis to FILE");
  o.output_options[2] = fit->add_option(
      "--report", o.report, "write each sample's classic report into DIR");
  o.output_options[3] = fit->add_option(
      "--table", o.table, "write each sample's property table (CSV) into DIR");
  o.plot_options[0] = fit->add_option(
      "--plot", o.plot, "write each sample's figures into DIR");
  o.plot_options[1] = fit->add_option(
      "--plot-format", o.plot_format,
      "the formats of --plot: svg,png,pdf, any of them (default png)");
  o.plot_options[2] = fit->add_option(
      "--overview", o.overview,
      "write every sample's retention fit on pages of 20 to FILE (PDF)");
  fit->add_option("--jobs", o.jobs,
                  "samples fitted at once (default: all processors)");
  fit->add_flag("--quiet", o.quiet, "no progress bar");
  // Runs inside app.parse, so it just stores the work. Usage errors found later go to streams.err
  // with exit code kExitUsage instead of being thrown through the parser.
  fit->callback([options, &command] {
    command = [options](const batch::Streams& streams) {
      batch::FitRequest request;
      if (std::optional<std::string> error = request_of(*options, request)) {
        std::fputs(("kolafit fit: " + *error + "\n").c_str(), streams.err);
        return batch::kExitUsage;
      }
      return batch::run_fit(request, streams);
    };
  });
}

}  // namespace kolafit
