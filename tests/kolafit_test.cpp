// Whole runs of the kolafit executable: the command line, the golden CSV and
// JSON of two real soils, kolafit run against the console run, the same
// bytes for any --jobs, bad samples among good ones; and kola's --help and
// --version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "batch/csv.h"
#include "kola_process.h"

namespace {

using kola_test::ProcessOptions;
using kola_test::ProcessResult;
using kola_test::ScratchFolder;
using kola_test::visible;
namespace fs = std::filesystem;

fs::path source(const std::string& relative) {
  return fs::path(KOLA_SOURCE_DIR) / relative;
}

// A file that cannot be opened gives an empty string, the same as an empty file; callers that need
// the difference check for emptiness, as copy_into does.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs with `folder` as the working directory, so relative names in `args` and in the expected
// messages are relative to it. The limit is a minute, before the scaling for slower builds,
// because a fit of many samples takes far longer than the default 5 seconds allow for.
ProcessResult kolafit(const fs::path& folder, std::vector<std::string> args) {
  ProcessOptions options;
  options.folder = folder;
  options.args = std::move(args);
  options.time_limit = std::chrono::milliseconds(60000);
  return kola_test::run_process(KOLAFIT_EXE, options);
}

void copy_into(const ScratchFolder& folder, const fs::path& from,
               const std::string& name) {
  const std::string bytes = bytes_of(from);
  // Stops a mistyped or missing example from becoming an empty input file. ASSERT returns from
  // this helper alone: the test is marked as failed, but the caller goes on to its next statement.
  ASSERT_FALSE(bytes.empty()) << from;
  folder.write(name, bytes);
}

// Six points whose water content falls as the head rises, which is enough for four free
// coefficients (the program asks for 5 or more). Other tests cut off the header by its length or
// replace the id "a", so the header must stay the first line and the id must stay a single "a"
// before a comma.
const char* kGoodSample =
    "code,h_cm,theta\n"
    "a,1,0.40\na,10,0.38\na,30,0.35\na,100,0.30\na,1000,0.20\na,10000,0.10\n";

// Runs a table of command lines in one shared folder that holds s.csv. The rows check three things
// together: the exit code, standard error in full, and a fragment of standard output. As the
// folder is shared, a row that altered s.csv would also disturb the rows after it.
TEST(KolafitCommandLine, ValidAndInvalidLines) {
  struct Case {
    // The source line of the row; SCOPED_TRACE prints it, so a failure points at its row in the
    // table and not at the loop.
    int line;
    std::vector<std::string> args;
    int code;
    std::string err;  // exact
    std::string out;  // a part of standard output
  };
  // Closes the messages about a line that does not parse: a missing command or FILE, an unknown
  // argument, text that is no number, --starts out of its range. Messages about a value that
  // parsed but is not accepted, and about files, come without it.
  const std::string more = "Run 'kolafit --help' for more information.\n";
  // Code 2 goes with a message on standard error. A folder that fails under "run" is a result
  // instead: code 1, with its line on standard output and nothing on standard error.
  const Case kCases[] = {
      {__LINE__, {}, 2, "kolafit: a command is required: fit, run or serve\n" + more, ""},
      {__LINE__, {"--version"}, 0, "", "kolafit 1.0\n"},
      {__LINE__, {"--help"}, 0, "", "Exit codes: 0 every sample fitted"},
      {__LINE__, {"fit", "--help"}, 0, "", "kolafit fit lab_drying_h_t.csv lab_drying_h_k.csv"},
      {__LINE__, {"fit", "--help"}, 0, "", "--theta-unit"},
      {__LINE__, {"run", "--help"}, 0, "", "FOLDER: converged in NIT iterations"},
      {__LINE__, {"bogus"}, 2,
       "kolafit: The following argument was not expected: bogus\n" + more, ""},
      {__LINE__, {"fit"}, 2, "kolafit: FILE is required\n" + more, ""},
      {__LINE__, {"fit", "s.csv", "--bogus"}, 2,
       "kolafit: The following argument was not expected: --bogus\n" + more, ""},
      {__LINE__, {"fit", "s.csv", "--maxit", "abc"}, 2,
       "kolafit: Could not convert: --maxit = abc\n" + more, ""},
      {__LINE__, {"fit", "s.csv", "--maxit", "0"}, 2,
       "kolafit fit: --maxit 0: expected 1 or more\n", ""},
      {__LINE__, {"fit", "s.csv", "--starts", "0"}, 2,
       "kolafit: --starts: Value 0 not in range 1 to 1000\n" + more, ""},
      {__LINE__, {"fit", "s.csv", "--starts", "1001"}, 2,
       "kolafit: --starts: Value 1001 not in range 1 to 1000\n" + more, ""},
      {__LINE__, {"fit", "s.csv", "--starts", "1", "--quiet"}, 0, "",
       "1 sample: 1 fitted"},
      {__LINE__, {"fit", "s.csv", "--w1", "-1"}, 2,
       "kolafit fit: --w1 -1: expected 0 or more\n", ""},
      {__LINE__, {"fit", "s.csv", "--jobs", "-1"}, 2,
       "kolafit fit: --jobs -1: expected 1 or more\n", ""},
      {__LINE__, {"fit", "s.csv", "--model", "vg"}, 2,
       "kolafit fit: --model 'vg': unknown model 'vg'; expected names "
       "separated by commas from vg-free-mualem|vg-free-burdine|"
       "vg-mualem|vg-burdine|bc-mualem|bc-burdine|kosugi-mualem|"
       "durner-mualem|fx-mualem|pdi|all\n",
       ""},
      {__LINE__, {"fit", "s.csv", "--model", "vg-mualem,,pdi"}, 2,
       "kolafit fit: --model 'vg-mualem,,pdi': an empty model name; expected "
       "names separated by commas from vg-free-mualem|vg-free-burdine|"
       "vg-mualem|vg-burdine|bc-mualem|bc-burdine|kosugi-mualem|"
       "durner-mualem|fx-mualem|pdi|all\n",
       ""},
      {__LINE__, {"fit", "s.csv", "--model", "all", "--fix", "l=0.5"}, 2,
       "kolafit fit: --fix, --free and --start apply to the classic models; "
       "kosugi-mualem makes its own starts\n",
       ""},
      {__LINE__, {"fit", "s.csv", "--best", "aic"}, 2,
       "kolafit fit: --best 'aic': expected aicc\n", ""},
      {__LINE__, {"fit", "s.csv", "--kd", "k"}, 2,
       "kolafit fit: --kd 'k': expected k-of-h, k-of-theta or d-of-theta\n", ""},
      {__LINE__, {"fit", "s.csv", "--h-unit", "inch"}, 2,
       "kolafit fit: --h-unit 'inch': expected cm|mm|m|hPa|kPa|MPa|bar|pF\n", ""},
      {__LINE__, {"fit", "s.csv", "--k-unit", "cm"}, 2,
       "kolafit fit: --k-unit 'cm': expected cm/d|cm/h|cm/s|mm/h|m/d|m/s\n", ""},
      {__LINE__, {"fit", "s.csv", "--theta-unit", "%"}, 2,
       "kolafit fit: --theta-unit '%': expected fraction|percent\n", ""},
      {__LINE__, {"fit", "s.csv", "--only", "both"}, 2,
       "kolafit fit: --only 'both': expected retention or conductivity\n", ""},
      {__LINE__, {"fit", "s.csv", "--fix", "l"}, 2,
       "kolafit fit: --fix 'l': expected NAME=VALUE\n", ""},
      {__LINE__, {"fit", "s.csv", "--free", "m"}, 2,
       "kolafit fit: m follows from n under --model vg-mualem; a vg-free "
       "model fits m\n",
       ""},
      {__LINE__, {"fit", "s.csv", "--fix", "l=1", "--free", "l"}, 2,
       "kolafit fit: l is given both --fix and --free\n", ""},
      {__LINE__, {"fit", "missing.csv"}, 2,
       "kolafit: cannot open missing.csv: No such file or directory\n", ""},
      {__LINE__, {"fit", "s.csv", "--csv", "nodir/x.csv"}, 2,
       "kolafit: cannot create nodir/x.csv: No such file or directory\n", ""},
      {__LINE__, {"fit", "s.csv", "--csv", "./s.csv"}, 2,
       "kolafit: --csv ./s.csv is an input file; it is left as it is\n", ""},
      {__LINE__, {"fit", "s.csv", "--csv", "o.txt", "--json", "o.txt"}, 2,
       "kolafit: --csv and --json name one file, o.txt\n", ""},
      {__LINE__, {"fit", "s.csv", "--quiet", "--jobs", "1"}, 0, "",
       "1 sample: 1 fitted (1 converged, 0 stopped at MAXIT), 0 skipped, 0 "
       "abandoned\n"},
      {__LINE__, {"fit", "--fix", "l=0.5", "s.csv", "--start", "n=2"}, 0, "",
       "\na  "},
      {__LINE__, {"run", "nofolder"}, 1, "", "nofolder: failed: not a folder\n"},
      {__LINE__, {"run", "--jobs", "-2"}, 2,
       "kolafit run: --jobs -2: expected 1 or more\n", ""},
      {__LINE__, {"fit", "s.csv", "--plot-format", "svg"}, 2,
       "kolafit fit: --plot-format needs --plot\n", ""},
      {__LINE__, {"fit", "s.csv", "--plot", "p", "--plot-format", "svg,gif"}, 2,
       "kolafit fit: --plot-format 'svg,gif': expected svg, png or pdf, "
       "separated by commas\n",
       ""},
      {__LINE__, {"fit", "s.csv", "--plot", "s.csv/p"}, 2,
       "kolafit: cannot create folder s.csv/p: Not a directory\n", ""},
      {__LINE__, {"fit", "s.csv", "--overview", "./s.csv"}, 2,
       "kolafit: --overview ./s.csv is an input file; it is left as it is\n", ""},
      {__LINE__, {"fit", "s.csv", "--csv", "o.pdf", "--overview", "o.pdf"}, 2,
       "kolafit: --csv and --overview name one file, o.pdf\n", ""},
      {__LINE__, {"fit", "s.csv", "--overview", "nodir/o.pdf"}, 2,
       "kolafit: cannot create nodir/o.pdf: No such file or directory\n", ""},
      {__LINE__, {"run", "--plot-format", "svg"}, 2,
       "kolafit run: --plot-format needs --plot\n", ""},
      {__LINE__, {"run", "--plot", "--plot-format", "x"}, 2,
       "kolafit run: --plot-format 'x': expected svg, png or pdf, separated "
       "by commas\n",
       ""},
  };
  ScratchFolder folder;
  folder.write("s.csv", kGoodSample);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const ProcessResult r = kolafit(folder.path(), c.args);
    EXPECT_TRUE(r.exited_with(c.code)) << r.exit_code << "\n" << visible(r.err);
    EXPECT_EQ(r.err, c.err);
    // An empty string is found at position 0, so a row with "" here makes no claim about standard
    // output.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << visible(r.out);
  }
  // A refused output path must not have made its folder, and the rows that name the input as an
  // output, spelled ./s.csv, must have left its bytes alone.
  EXPECT_FALSE(folder.exists("nodir"));
  EXPECT_EQ(folder.read("s.csv"), kGoodSample);
}

// A CSV cell against the figure the classic report prints for the same
// fit: equal to the printed precision (half a unit of the last digit).
void expect_printed(const std::string& cell, const std::string& printed,
                    const std::string& column) {
  SCOPED_TRACE(column);
  // std::stod throws on empty text, so an empty cell has to end the check here with a readable
  // message.
  ASSERT_FALSE(cell.empty()) << "empty, the report prints " << printed;
  // The printed figure sets its own tolerance through the digits after its point: ".05965" has 5
  // decimals and allows 0.000005, "29.91" has 2 and allows 0.005. The figure must therefore be in
  // plain notation, since the characters of an exponent would be counted as decimals.
  const std::size_t point = printed.find('.');
  const int decimals =
      point == std::string::npos ? 0 : int(printed.size() - point - 1);
  // The factor just above 1 lets through a value lying exactly on the half unit, where binary
  // rounding could put the difference a hair over the limit.
  const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
  EXPECT_NEAR(std::stod(cell), std::stod(printed), tolerance)
      << cell << " against the printed " << printed;
}

struct Expected {
  std::string column;
  // "=text": the cell exactly; "~figure": the report's figure; "": empty.
  std::string want;
};

// Takes a summary of one header line and one row, both ended by a line feed, and gives the cells
// by column name. Tests can then name a column without knowing its position.
std::map<std::string, std::string> csv_row(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(lines.size(), 2u);
  // .at() throws when a line is missing, which ends the test; the EXPECT above would let it run
  // on.
  const auto names = batch::split_line(lines.at(0), ',');
  const auto cells = batch::split_line(lines.at(1), ',');
  EXPECT_EQ(names.size(), cells.size());
  std::map<std::string, std::string> row;
  for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) {
    // A column name that came twice would overwrite the first cell and leave fewer entries than
    // columns, which the size check in expect_row then shows.
    row[names[i]] = cells[i];
  }
  return row;
}

// The summary CSV's header, as documented, column by column.
const char* kHeader =
    "id,model,outcome,converged,nit,n_theta,n_kd,"
    "theta_r,theta_r_se,theta_r_lo95,theta_r_hi95,"
    "theta_s,theta_s_se,theta_s_lo95,theta_s_hi95,"
    "alpha_per_cm,alpha_per_cm_se,alpha_per_cm_lo95,alpha_per_cm_hi95,"
    "n,n_se,n_lo95,n_hi95,m,m_se,m_lo95,m_hi95,l,l_se,l_lo95,l_hi95,"
    "Ks_cm_per_d,Ks_cm_per_d_se,Ks_cm_per_d_lo95,Ks_cm_per_d_hi95,"
    "r2,ssq_theta,ssq_kd,ssq_weighted,rmse_theta,rmse_kd,aic,aicc,bic,"
    "warnings,diagnostics,diagnostic_texts,Ks_log10_lower,Ks_log10_upper,"
    "alpha_log10_lower,alpha_log10_upper,starts,starts_near_best,"
    "automatic_start_best,delta_aicc,rank,"
    "h_m_cm,h_m_cm_se,h_m_cm_lo95,h_m_cm_hi95,"
    "sigma,sigma_se,sigma_lo95,sigma_hi95,w2,w2_se,w2_lo95,w2_hi95,"
    "alpha2_per_cm,alpha2_per_cm_se,alpha2_per_cm_lo95,alpha2_per_cm_hi95,"
    "n2,n2_se,n2_lo95,n2_hi95,h_r_cm,h_r_cm_se,h_r_cm_lo95,h_r_cm_hi95,"
    "h_max_cm,h_max_cm_se,h_max_cm_lo95,h_max_cm_hi95,"
    "omega,omega_se,omega_lo95,omega_hi95\n";

// The columns a fit of one classic model leaves empty: the model choice's
// and the named models' coefficients.
const std::vector<std::string>& choice_columns() {
  // Built once from the tail of kHeader, so the list cannot drift from the header: the 34 names
  // from delta_aicc on, which are the choice's 2 and four for each of 8 coefficients. A column
  // added behind delta_aicc is thus expected to be empty for a classic fit, while one added before
  // it must be named in the tests' own tables.
  static const std::vector<std::string> columns = [] {
    const std::string header(kHeader);
    const std::size_t from = header.find("delta_aicc");
    // The length stops one short of the end to leave out the header's line feed, which would
    // otherwise stick to the last name.
    return batch::split_line(header.substr(from, header.size() - from - 1),
                             ',');
  }();
  return columns;
}

// `want` names every column but those of choice_columns(), which must be
// empty unless `want` says otherwise.
void expect_row(const std::string& csv, std::vector<Expected> want) {
  // Compares the whole header text first, so a renamed, added or moved column stops the check
  // before cells are looked up by name.
  ASSERT_TRUE(csv.starts_with(kHeader)) << csv;
  std::map<std::string, std::string> row = csv_row(csv);
  for (const std::string& column : choice_columns()) {
    // A test may still give its own expectation for one of these columns; the empty default is
    // added just where it gave none.
    if (std::none_of(want.begin(), want.end(),
                     [&](const Expected& e) { return e.column == column; })) {
      want.push_back({column, ""});
    }
  }
  // Equal counts, together with the lookup of each wanted name below, mean that no column of the
  // row goes unmentioned. A new column therefore fails here until a test says what it should hold.
  ASSERT_EQ(row.size(), want.size());
  for (const Expected& e : want) {
    // Comes before row[...], which would insert an empty cell for an unknown name and so let a
    // wanted "" pass.
    ASSERT_TRUE(row.contains(e.column)) << e.column;
    const std::string& cell = row[e.column];
    if (e.want.empty()) {
      EXPECT_EQ(cell, "") << e.column;
    } else if (e.want[0] == '=') {
      EXPECT_EQ(cell, e.want.substr(1)) << e.column;
    } else if (e.want[0] == '~') {
      expect_printed(cell, e.want.substr(1), e.column);
    }
  }
}

// The information criteria from the row's own N, k and ssq_weighted.
void expect_criteria(const std::string& csv, int N, int k) {
  // With fit = N ln(ssq / N), AIC adds 2k, AICc adds 2k(k + 1) / (N - k - 1) more, and BIC adds k
  // ln N to fit instead. N must exceed k + 1. For N = 8 and k = 4 the extra AICc term is 40 / 3,
  // about 13.33; for N = 50 and k = 4 it is 40 / 45, about 0.89.
  std::map<std::string, std::string> row = csv_row(csv);
  const double ssq = std::stod(row["ssq_weighted"]);
  const double fit_term = N * std::log(ssq / N);
  // EXPECT_DOUBLE_EQ allows four units in the last place, so the comparison also requires the CSV
  // to print its numbers with enough digits to give the doubles back.
  EXPECT_DOUBLE_EQ(std::stod(row["aic"]), fit_term + 2.0 * k);
  EXPECT_DOUBLE_EQ(std::stod(row["aicc"]),
                   fit_term + 2.0 * k + 2.0 * k * (k + 1.0) / (N - k - 1.0));
  EXPECT_DOUBLE_EQ(std::stod(row["bic"]), fit_term + k * std::log(double(N)));
}

// The 95 % limits of a coefficient on log10, from the row's own value, SE
// and upper limit (t = (hi95 - b) / SE): 10^(log10 b -+ t SE / (b ln 10)).
void expect_log_limits(const std::string& csv, const std::string& value,
                       const std::string& prefix) {
  SCOPED_TRACE(prefix);
  // Works from the row alone, so no table of t is needed: hi95 - b is t SE, and dividing it by b
  // ln 10 gives the half width on the log10 scale. For Ks near 1937.46 with hi95 3967.66, t SE is
  // about 2030.2 and the half width 0.455, which gives limits of about 679 and 5525. b must be
  // above 0.
  std::map<std::string, std::string> row = csv_row(csv);
  const double b = std::stod(row[value]);
  const double se = std::stod(row[value + "_se"]);
  const double t = (std::stod(row[value + "_hi95"]) - b) / se;
  const double h = t * se / (b * std::log(10.0));
  // The tolerance is relative to b, so it suits an alpha near 0.06 as well as a Ks in the
  // thousands.
  EXPECT_NEAR(std::stod(row[prefix + "_log10_lower"]),
              std::pow(10.0, std::log10(b) - h), 1e-12 * b);
  EXPECT_NEAR(std::stod(row[prefix + "_log10_upper"]),
              std::pow(10.0, std::log10(b) + h), 1e-12 * b);
}

// BENIN1 retention only, as tests/goldens/retention: the figures are those
// of its hand-checked report expected/BENIN1.OUT, which starts from the
// values given (--starts 1: that start alone).
TEST(KolafitGolden, Benin1RetentionCsv) {
  ScratchFolder folder;
  copy_into(folder, source("examples/soils/benin1/BENIN1.DAT"), "BENIN1.DAT");
  // The command line repeats the starting values and the iteration limit of the report, and uses
  // one start, so that both fits follow the same path and nit can be compared exactly.
  const ProcessResult r = kolafit(
      folder.path(),
      {"fit", "BENIN1.DAT", "--start", "theta_r=0.05", "--start",
       "theta_s=0.4", "--start", "alpha=0.05", "--start", "n=2", "--maxit",
       "30", "--starts", "1", "--csv", "fits.csv", "--quiet"});
  ASSERT_TRUE(r.exited_with(0)) << visible(r.err);
  const std::string report =
      bytes_of(source("tests/goldens/retention/expected/BENIN1.OUT"));
  // Ties the figures typed in below to the golden file they were read from. If the golden changes,
  // this fails and shows which line moved, before the row is compared with outdated figures.
  for (const char* line :
       {"      WCR         .05965      .00849         7.03      .0361      .0832",
        "      WCS         .41771      .01396        29.91      .3789      .4565",
        "      ALPHA       .05601      .00920         6.09      .0305      .0815",
        "      N          2.32829      .27548         8.45     1.5635     3.0931",
        "RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES =  .99449651",
        "     RETENTION DATA      .00085      .00085",
        "      9     .00085   .0597   .4177   .0560  2.3283"}) {
    ASSERT_NE(report.find(line), std::string::npos) << line;
  }
  const std::string csv = folder.read("fits.csv");
  // There is no conductivity data (n_kd is 0), so the cells for l, Ks and the K/D sums are empty,
  // and ssq_weighted equals ssq_theta. m is not fitted but follows from n, so it has a value and
  // no standard error or limits.
  expect_row(csv, {{"id", "=BENIN1"},          {"model", "=vg-mualem"},
                   {"outcome", "=fitted"},     {"converged", "=true"},
                   {"nit", "=9"},              {"n_theta", "=8"},
                   {"n_kd", "=0"},             {"theta_r", "~.05965"},
                   {"theta_r_se", "~.00849"},  {"theta_r_lo95", "~.0361"},
                   {"theta_r_hi95", "~.0832"}, {"theta_s", "~.41771"},
                   {"theta_s_se", "~.01396"},  {"theta_s_lo95", "~.3789"},
                   {"theta_s_hi95", "~.4565"}, {"alpha_per_cm", "~.05601"},
                   {"alpha_per_cm_se", "~.00920"},
                   {"alpha_per_cm_lo95", "~.0305"},
                   {"alpha_per_cm_hi95", "~.0815"},
                   {"n", "~2.32829"},          {"n_se", "~.27548"},
                   {"n_lo95", "~1.5635"},      {"n_hi95", "~3.0931"},
                   {"m", "?"},                 {"m_se", ""},
                   {"m_lo95", ""},             {"m_hi95", ""},
                   {"l", ""},                  {"l_se", ""},
                   {"l_lo95", ""},             {"l_hi95", ""},
                   {"Ks_cm_per_d", ""},        {"Ks_cm_per_d_se", ""},
                   {"Ks_cm_per_d_lo95", ""},   {"Ks_cm_per_d_hi95", ""},
                   {"r2", "~.99449651"},       {"ssq_theta", "~.00085"},
                   {"ssq_kd", ""},             {"ssq_weighted", "~.00085"},
                   {"rmse_theta", "?"},        {"rmse_kd", ""},
                   {"aic", "?"},               {"aicc", "?"},
                   {"bic", "?"},               {"warnings", ""},
                   {"diagnostics", ""},        {"diagnostic_texts", ""},
                   {"Ks_log10_lower", ""},     {"Ks_log10_upper", ""},
                   {"alpha_log10_lower", "?"}, {"alpha_log10_upper", "?"},
                   {"starts", "=1"},           {"starts_near_best", "=1"},
                   {"automatic_start_best", "=true"}});
  std::map<std::string, std::string> row = csv_row(csv);
  // m = 1 - 1/n, and rmse from the sum of squares.
  EXPECT_DOUBLE_EQ(std::stod(row["m"]), 1.0 - 1.0 / std::stod(row["n"]));
  // The divisor is the number of points, not the degrees of freedom: the square root of .00085 / 8
  // is about 0.0103.
  EXPECT_DOUBLE_EQ(std::stod(row["rmse_theta"]),
                   std::sqrt(std::stod(row["ssq_theta"]) / 8));
  // Eight points and four free coefficients: theta_r, theta_s, alpha and n.
  expect_criteria(csv, 8, 4);
  expect_log_limits(csv, "alpha_per_cm", "alpha");
}

// The HOLLERN example (examples/hollern): simultaneous fit on log K(h),
// WCR fixed at 0. kola's own report of that folder gives the figures.
class KolafitHollern : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so each gets its own pair of runs in new folders. The
  // console program writes the report that supplies the expected figures, then kolafit fits the
  // same soil and writes the CSV and JSON that the tests read.
  void SetUp() override {
    copy_into(console_, source("examples/hollern/KOLA.CTL"), "KOLA.CTL");
    copy_into(console_, source("examples/hollern/HOLLERN.DAT"), "HOLLERN.DAT");
    ProcessOptions options;
    options.folder = console_.path();
    // The answers typed at the console: three times Enter past the listing screens, option 2, F,
    // then option 4 to finish. If a screen is added or removed, the later answers reach the wrong
    // prompt, so this text has to follow the menu.
    options.input = "\n\n\n2\nF\n4\n";
    options.time_limit = std::chrono::milliseconds(20000);
    const ProcessResult done = kola_test::run_kola(options);
    ASSERT_TRUE(done.exited_with(0)) << visible(done.err);
    report_ = console_.read("HOLLERN.OUT");
    // The fit takes its own HOLLERN.DAT from examples/soils, not the one beside KOLA.CTL. What the
    // control file settles for the console run is given here as options: theta_r fixed at 0, the
    // starting values and the iteration limit.
    copy_into(fit_, source("examples/soils/hollern/HOLLERN.DAT"), "HOLLERN.DAT");
    const ProcessResult r = kolafit(
        fit_.path(),
        {"fit", "HOLLERN.DAT", "--kd", "k-of-h", "--fix", "theta_r=0",
         "--start", "theta_s=0.55", "--start", "alpha=0.05", "--start",
         "n=1.08", "--start", "Ks=1500", "--maxit", "50", "--starts", "1",
         "--csv", "h.csv", "--json", "h.json", "--quiet"});
    ASSERT_TRUE(r.exited_with(0)) << visible(r.err);
  }

  // Uses EXPECT and not ASSERT, so when the report changes, one run lists each expected line that
  // has gone.
  void expect_in_report(const char* line) {
    EXPECT_NE(report_.find(line), std::string::npos) << line;
  }

  // Two folders, so that neither program can read or overwrite the other's files. Both go with the
  // fixture after each test.
  ScratchFolder console_, fit_;
  std::string report_;
};

TEST_F(KolafitHollern, Csv) {
  // The figures wanted below are copied from these lines, so they are first shown to be in the
  // report that this very run produced.
  for (const char* line :
       {"      WCS         .54999      .01713        32.11      .5155      .5845",
        "      ALPHA       .08649      .02071         4.18      .0448      .1282",
        "      N          1.04545      .00834       125.40     1.0287     1.0622",
        "      KS      1937.46261  1008.53803         1.92   -92.7332  3967.6584",
        "RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES =  .98931690",
        "     RETENTION DATA      .02366      .02366",
        "     COND/DIFF DATA     2.82848      .11077",
        "           ALL DATA     2.85215      .13444",
        "      6     .13444   .5500   .0865  1.0455********"}) {
    expect_in_report(line);
  }
  const std::string csv = fit_.read("h.csv");
  // theta_r is fixed, so its cell is exactly 0, without standard error or limits; l is 0.5 in the
  // same way. The plain interval of Ks reaches below zero, from -92.73 to 3968, and that is what
  // brings the ci-includes-zero diagnostic.
  expect_row(csv, {{"id", "=HOLLERN"},        {"model", "=vg-mualem"},
                   {"outcome", "=fitted"},    {"converged", "=true"},
                   {"nit", "=6"},             {"n_theta", "=25"},
                   {"n_kd", "=25"},           {"theta_r", "=0"},
                   {"theta_r_se", ""},        {"theta_r_lo95", ""},
                   {"theta_r_hi95", ""},      {"theta_s", "~.54999"},
                   {"theta_s_se", "~.01713"}, {"theta_s_lo95", "~.5155"},
                   {"theta_s_hi95", "~.5845"}, {"alpha_per_cm", "~.08649"},
                   {"alpha_per_cm_se", "~.02071"},
                   {"alpha_per_cm_lo95", "~.0448"},
                   {"alpha_per_cm_hi95", "~.1282"},
                   {"n", "~1.04545"},         {"n_se", "~.00834"},
                   {"n_lo95", "~1.0287"},     {"n_hi95", "~1.0622"},
                   {"m", "?"},                {"m_se", ""},
                   {"m_lo95", ""},            {"m_hi95", ""},
                   {"l", "=0.5"},             {"l_se", ""},
                   {"l_lo95", ""},            {"l_hi95", ""},
                   {"Ks_cm_per_d", "~1937.46261"},
                   {"Ks_cm_per_d_se", "~1008.53803"},
                   {"Ks_cm_per_d_lo95", "~-92.7332"},
                   {"Ks_cm_per_d_hi95", "~3967.6584"},
                   {"r2", "~.98931690"},      {"ssq_theta", "~.02366"},
                   {"ssq_kd", "~2.82848"},    {"ssq_weighted", "~.13444"},
                   {"rmse_theta", "?"},       {"rmse_kd", "?"},
                   {"aic", "?"},              {"aicc", "?"},
                   {"bic", "?"},              {"warnings", ""},
                   // The report's limits of KS to four digits.
                   {"diagnostics", "=ci-includes-zero"},
                   {"diagnostic_texts",
                    "=The 95 % interval of Ks, -92.73 to 3968, includes 0."},
                   {"Ks_log10_lower", "?"},   {"Ks_log10_upper", "?"},
                   {"alpha_log10_lower", "?"}, {"alpha_log10_upper", "?"},
                   {"starts", "=1"},          {"starts_near_best", "=1"},
                   {"automatic_start_best", "=true"}});
  std::map<std::string, std::string> row = csv_row(csv);
  EXPECT_DOUBLE_EQ(std::stod(row["m"]), 1.0 - 1.0 / std::stod(row["n"]));
  // Taken from the unweighted sum: the square root of 2.82848 / 25 is about 0.336. The weighted
  // .11077 would give a much smaller figure.
  EXPECT_DOUBLE_EQ(std::stod(row["rmse_kd"]),
                   std::sqrt(std::stod(row["ssq_kd"]) / 25));
  // 25 retention and 25 conductivity points make 50; the free coefficients are theta_s, alpha, n
  // and Ks.
  expect_criteria(csv, 50, 4);
  expect_log_limits(csv, "alpha_per_cm", "alpha");
  expect_log_limits(csv, "Ks_cm_per_d", "Ks");
  // Positive where the plain limits of Ks are not.
  EXPECT_GT(std::stod(row["Ks_log10_lower"]), 0.0);
}

// ordered_json keeps the order of the document, so comparing this list checks the order of the
// keys as well as their names. With plain nlohmann::json the keys would come back sorted.
std::vector<std::string> keys_of(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

void expect_figure(const nlohmann::ordered_json& value, const std::string& printed,
                   const std::string& what) {
  // Catches null or text first; get<double>() on those throws.
  ASSERT_TRUE(value.is_number()) << what << ": " << value.dump();
  char buffer[64];
  // Seventeen significant digits give a double back exactly, so expect_printed judges the value in
  // the file and not a rounded copy of it.
  std::snprintf(buffer, sizeof buffer, "%.17g", value.get<double>());
  expect_printed(buffer, printed, what);
}

TEST_F(KolafitHollern, Json) {
  // The parts of the report that the CSV does not carry: the correlations, the first observed
  // point and the weights.
  for (const char* line : {"      2    .2304    1.0000",
                           "      3    .6561    -.0200    1.0000",
                           "      4   -.1535     .8203    -.5346    1.0000",
                           "      1     .1000E-04   -5.0000     .5550     .5500     .0050",
                           "     W1=  1.00000    W2=   .19790     W12=   .19790"}) {
    expect_in_report(line);
  }
  const auto j = nlohmann::ordered_json::parse(fit_.read("h.json"));
  // The order of the keys is part of what is checked here and for the sample below, so moving a
  // key in the output fails the test even when its value is right.
  EXPECT_EQ(keys_of(j), (std::vector<std::string>{"format", "format_version",
                                                  "kolafit", "settings",
                                                  "samples", "interrupted"}));
  EXPECT_EQ(j["format"], "kolafit-fit");
  EXPECT_EQ(j["interrupted"], false);
  ASSERT_EQ(j["samples"].size(), 1u);
  const auto& s = j["samples"][0];
  EXPECT_EQ(keys_of(s),
            (std::vector<std::string>{
                "id", "model", "MTYPE", "METHOD", "MFIT", "outcome",
                "converged", "nit", "n_theta", "n_kd", "kd_kind", "log_kd",
                "warnings", "diagnostics", "starts", "coefficients",
                "statistics", "log10_limits", "sums_of_squares",
                "weights", "correlation", "changes", "log", "evaluations",
                "observed", "property_table"}));
  EXPECT_EQ(s["METHOD"], 4);
  EXPECT_EQ(s["MFIT"], 0);
  EXPECT_EQ(s["kd_kind"], "k-of-h");
  EXPECT_EQ(keys_of(s["coefficients"]),
            (std::vector<std::string>{"theta_r", "theta_s", "alpha", "n", "m",
                                      "l", "Ks"}));
  const auto& ws = s["coefficients"]["theta_s"];
  // A free coefficient has the full set of keys. The fixed theta_r further down has just the first
  // five, without se, t or limits, and not the same keys holding null.
  EXPECT_EQ(keys_of(ws), (std::vector<std::string>{"name", "free", "used",
                                                   "start", "value", "se", "t",
                                                   "lo95", "hi95"}));
  expect_figure(ws["value"], ".54999", "theta_s");
  expect_figure(ws["se"], ".01713", "theta_s se");
  expect_figure(ws["t"], "32.11", "theta_s t");
  expect_figure(s["coefficients"]["n"]["t"], "125.40", "n t");
  expect_figure(s["coefficients"]["Ks"]["lo95"], "-92.7332", "Ks lo95");
  EXPECT_EQ(keys_of(s["coefficients"]["theta_r"]),
            (std::vector<std::string>{"name", "free", "used", "start", "value"}));
  expect_figure(s["statistics"]["r2"], ".98931690", "r2");
  expect_figure(s["sums_of_squares"]["kd_weighted"], ".11077", "kd weighted");
  expect_figure(s["sums_of_squares"]["all"], "2.85215", "all");
  expect_figure(s["weights"]["W2"], ".19790", "W2");
  // The fixed theta_r has no place in the matrix, so index 0 is theta_s and index 3 is Ks. These
  // are the report's coefficients 1 to 4.
  EXPECT_EQ(s["correlation"]["coefficients"],
            (nlohmann::ordered_json{"theta_s", "alpha", "n", "Ks"}));
  // The report prints the lower triangle and the JSON holds the full square, so .2304 is expected
  // both at [1][0] and mirrored at [0][1].
  const auto& c = s["correlation"]["matrix"];
  expect_figure(c[1][0], ".2304", "r21");
  expect_figure(c[0][1], ".2304", "r12");
  expect_figure(c[2][1], "-.0200", "r32");
  expect_figure(c[3][2], "-.5346", "r43");
  expect_figure(c[3][3], "1.0000", "r44");
  const auto& first = s["observed"]["retention"][0];
  // The report prints this head as .1000E-04. It is written out here because expect_printed counts
  // the characters behind the point and would misread the exponent.
  expect_figure(first["h_cm"], ".00001", "h");
  expect_figure(first["theta"], ".5550", "theta");
  expect_figure(first["fit"], ".5500", "fit");
  // Observed minus fitted: .5550 - .5500.
  expect_figure(first["residual"], ".0050", "residual");
  EXPECT_EQ(s["observed"]["retention"].size(), 25u);
  EXPECT_EQ(s["observed"]["kd"].size(), 25u);
  EXPECT_EQ(s["observed"]["kd_y"], "log10_K_cm_per_d");
  EXPECT_EQ(s["property_table"]["status"], "rows");
  EXPECT_EQ(s["property_table"]["columns"],
            (nlohmann::ordered_json{"theta", "h_cm", "log10_h", "K_cm_per_d",
                                    "log10_K", "D_cm2_per_d", "log10_D"}));
  // The wet end: h 0, K = Ks, no log10_h, D, log10_D; null beside its why.
  const auto& wet = s["property_table"]["rows"].back();
  EXPECT_EQ(wet[1], 0.0);
  EXPECT_TRUE(wet[2].is_null());
  // The entry that explains why cells such as log10_h at h = 0 are null.
  EXPECT_TRUE(s["property_table"].contains("rows_null"));
  // The iteration log has to end at the same count as the nit of the fit and the last iteration
  // line of the report.
  EXPECT_EQ(s["log"]["entries"].back()["nit"], 6);
  EXPECT_EQ(s["diagnostics"],
            nlohmann::ordered_json::parse(
                R"([{"code": "ci-includes-zero", "text": "The 95 % interval )"
                R"(of Ks, -92.73 to 3968, includes 0."}])"));
  EXPECT_EQ(s["starts"], nlohmann::ordered_json::parse(
                             R"({"run": 1, "near_best": 1, "automatic_best": true})"));
  EXPECT_EQ(keys_of(s["log10_limits"]), (std::vector<std::string>{"Ks", "alpha"}));
  for (const char* key : {"Ks", "alpha"}) {
    EXPECT_EQ(keys_of(s["log10_limits"][key]),
              (std::vector<std::string>{"lower", "upper"}));
  }
  const auto& ks = s["coefficients"]["Ks"];
  const double b = ks["value"].get<double>();
  // t SE is hi95 - b.
  const double h = (ks["hi95"].get<double>() - b) / (b * std::log(10.0));
  EXPECT_NEAR(s["log10_limits"]["Ks"]["lower"].get<double>(),
              std::pow(10.0, std::log10(b) - h), 1e-9 * b);
  EXPECT_EQ(j["settings"]["starts"], 1);
  const std::string text = fit_.read("h.json");
  // JSON has no literals for these, so a value that does not exist has to appear as null for other
  // readers to accept the file.
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  EXPECT_EQ(text.find("Infinity"), std::string::npos);
}

// Every file a folder holds after a run, by name.
std::map<std::string, std::string> files_of(const fs::path& folder) {
  // Looks at one level and does not go into subfolders, so callers list a reports or figures
  // folder separately. The map sorts by name, which makes two folders comparable whatever order
  // the file system returns.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = bytes_of(entry.path());
  }
  return files;
}

// kolafit run leaves what the console run leaves, byte for byte: the
// example folders, the report goldens, and a folder whose output and plot
// files exist already (the fallback names).
TEST(KolafitRun, SameFilesAsTheConsoleRun) {
  struct Case {
    int line;
    std::string folder;
    // Files put into both folders before the runs, as name and content, to occupy the names that
    // the programs would otherwise write to.
    std::vector<std::pair<std::string, std::string>> existing;
    std::string want;  // the line's part after the folder
  };
  // The first and the last row use the same example. The last one has the report's and the
  // retention plot's names taken, so it expects the report under KOLA.OUT and both notices in the
  // folder's line.
  const Case kCases[] = {
      {__LINE__, "examples/hollern", {},
       "converged in 6 iterations; SSQ 0.13443537304958447; R2 0.9893169040617626"},
      {__LINE__, "examples/forward", {}, "forward problem"},
      {__LINE__, "tests/goldens/retention", {}, "converged in 9 iterations"},
      {__LINE__, "tests/goldens/simultaneous", {}, "converged in"},
      {__LINE__, "tests/goldens/conductivity", {}, "converged in"},
      {__LINE__, "examples/hollern",
       {{"HOLLERN.OUT", "old report\r\n"}, {"RETPLT.OUT", "old\r\n"}},
       "; report in KOLA.OUT: HOLLERN.OUT exists; retention plot in "
       "RETPLT.OUT: RETPLT.OUT exists"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder console, unattended;
    for (const auto& entry : fs::directory_iterator(source(c.folder))) {
      // Leaves out subfolders, such as the expected reports of a golden, so that results are not
      // among the inputs of the run.
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".md")) continue;
      copy_into(console, entry.path(), name);
      copy_into(unattended, entry.path(), name);
    }
    for (const auto& [name, bytes] : c.existing) {
      console.write(name, bytes);
      unattended.write(name, bytes);
    }
    // Kept because comparing the two folders would not show a control file that both programs had
    // rewritten in the same way.
    const std::string control = unattended.read("KOLA.CTL");
    ProcessOptions options;
    options.folder = console.path();
    // Past the listing screens, option 2, Enter after each fallback message,
    // F, then option 4.
    options.input = "\n\n\n2\n" + std::string(c.existing.size(), '\n') + "F\n4\n";
    options.time_limit = std::chrono::milliseconds(20000);
    const ProcessResult done = kola_test::run_kola(options);
    ASSERT_TRUE(done.exited_with(0)) << visible(done.err);
    const ProcessResult r = kolafit(unattended.path(), {"run", "."});
    ASSERT_TRUE(r.exited_with(0)) << visible(r.out) << visible(r.err);
    EXPECT_TRUE(r.out.starts_with(".: ")) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
    // Compares names and bytes together, so an extra or missing file fails as surely as a changed
    // one.
    EXPECT_EQ(files_of(unattended.path()), files_of(console.path()));
    EXPECT_EQ(unattended.read("KOLA.CTL"), control);
  }
}

// Covers inputs at which the console would stop or ask. The unattended run has nobody to ask, so
// it has to fail with a line that says why, and must leave no output behind.
TEST(KolafitRun, FoldersTheConsoleWouldStopOn) {
  struct Case {
    int line;
    std::string control_line1;  // INFILE
    std::string control_line2;  // OUTFILE
    std::string data;           // HOLLERN.DAT
    std::string want;
  };
  const std::string hollern = bytes_of(source("examples/hollern/HOLLERN.DAT"));
  const Case kCases[] = {
      {__LINE__, "NOFILE.DAT  ", "HOLLERN.OUT ", hollern,
       "failed: CANNOT FIND INPUT FILE NOFILE.DAT.  SPECIFY AN EXISTING INPUT "
       "FILE"},
      {__LINE__, "HOLLERN.DAT ", "RETPLT.OUT  ", hollern,
       "failed: FILE NAME RETPLT.OUT IS GIVEN TO TWO FILES.  CHANGE ONE OF THEM"},
      {__LINE__, "HOLLERN.DAT ", "            ", hollern,
       "failed: OUTFILE is blank: the console run would ask for a file name"},
      {__LINE__, "HOLLERN.DAT ", "HOLLERN.OUT ", "TITLE\r\n1 .5 1\r\n1 x 1\r\n",
       "failed: CANNOT READ THE OBSERVED DATA FILE HOLLERN.DAT LINE 3: 1 x 1 IS "
       "NOT A RECORD OF NUMBERS; THE ANALYSIS IS NOT RUN"},
  };
  std::string control = bytes_of(source("examples/hollern/KOLA.CTL"));
  const std::size_t second = control.find('\n') + 1;
  const std::size_t third = control.find('\n', second) + 1;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    // The names are padded with blanks to twelve characters, as the table gives them, and the
    // blank name is twelve blanks. The lines end in CR LF.
    folder.write("KOLA.CTL", c.control_line1 + "\r\n" + c.control_line2 +
                                 "\r\n" + control.substr(third));
    folder.write("HOLLERN.DAT", c.data);
    // Without a folder argument the run takes the working directory and calls it ".".
    const ProcessResult r = kolafit(folder.path(), {"run"});
    EXPECT_TRUE(r.exited_with(1));
    EXPECT_EQ(r.out, ".: " + c.want + "\n");
    // Just KOLA.CTL and HOLLERN.DAT: a folder that fails must not be left with a partial report or
    // plot file.
    EXPECT_EQ(files_of(folder.path()).size(), 2u);
  }
}

// The same bytes in every output for one thread and for eight, with the
// default starts: the samples on the pool, or one sample whose starts are.
TEST(KolafitFit, JobsOneEqualsJobsEightForOneSample) {
  // There is a single sample here, so eight threads can differ from one just in how the starts of
  // that sample are shared out. The result must not depend on which start finishes first.
  std::string outputs[2];
  const char* jobs[2] = {"1", "8"};
  for (int i = 0; i < 2; ++i) {
    ScratchFolder folder;
    copy_into(folder, source("examples/soils/hollern/HOLLERN.DAT"), "HOLLERN.DAT");
    const ProcessResult r =
        kolafit(folder.path(), {"fit", "HOLLERN.DAT", "--free", "l", "--jobs",
                                jobs[i], "--csv", "f.csv", "--json", "f.json",
                                "--quiet"});
    ASSERT_TRUE(r.exited_with(0)) << visible(r.err);
    // Joined into one string, so a single comparison covers both files.
    outputs[i] = folder.read("f.csv") + folder.read("f.json");
  }
  EXPECT_NE(outputs[0].find(",16,"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(KolafitFit, JobsOneEqualsJobsEight) {
  // Outputs by path relative to the run's folder, one map for each number of jobs. The folders
  // have different random names, so absolute paths could not be compared.
  std::map<std::string, std::string> outputs[2];
  std::string out[2];
  const char* jobs[2] = {"1", "8"};
  for (int i = 0; i < 2; ++i) {
    ScratchFolder folder;
    copy_into(folder, source("examples/unsoda/lab_drying_h_t.csv"), "ht.csv");
    copy_into(folder, source("examples/unsoda/lab_drying_h_k.csv"), "hk.csv");
    const ProcessResult r = kolafit(
        folder.path(), {"fit", "ht.csv", "hk.csv", "--jobs", jobs[i], "--csv",
                        "f.csv", "--json", "f.json", "--report", "reports",
                        "--table", "tables"});
    ASSERT_TRUE(r.exited_with(1)) << visible(r.err);  // some are skipped
    out[i] = r.out;
    for (const char* name : {"f.csv", "f.json"}) outputs[i][name] = folder.read(name);
    for (const char* dir : {"reports", "tables"}) {
      for (const auto& [name, bytes] : files_of(folder.path() / dir)) {
        // The prefix keeps a report and a table of the same name apart in the map.
        outputs[i][std::string(dir) + "/" + name] = bytes;
      }
    }
  }
  // Two runs that wrote next to nothing would also be equal; this makes sure that the comparison
  // covers a large set of files.
  EXPECT_GT(outputs[0].size(), 1000u);
  // EXPECT_TRUE on the comparison, since EXPECT_EQ would print the contents of more than a
  // thousand files on a failure.
  EXPECT_TRUE(outputs[0] == outputs[1]);
  EXPECT_EQ(out[0], out[1]);
}

// Several models: one row per sample and model, in the sample's order and
// then the order given, the same for any --jobs; --best keeps rank 1.
TEST(KolafitFit, SeveralModelsInTheirOrderForAnyJobs) {
  const std::string models =
      "pdi,vg-mualem,kosugi-mualem,bc-burdine,durner-mualem,fx-mualem";
  // The same text that goes to --model, split, so the expected order cannot differ from the order
  // asked for.
  const std::vector<std::string> order = batch::split_line(models, ',');
  // The first six samples of the UNSODA retention table.
  std::string ht;
  {
    std::ifstream in(source("examples/unsoda/lab_drying_h_t.csv"));
    std::string line;
    // The header and 60 data lines. The cut has to fall between two samples; the summary checked
    // below confirms that there are six.
    for (int i = 0; i < 61 && std::getline(in, line); ++i) ht += line + "\n";
  }
  std::map<std::string, std::string> outputs[2];
  std::string out[2], err[2];
  const char* jobs[2] = {"1", "4"};
  for (int i = 0; i < 2; ++i) {
    ScratchFolder folder;
    folder.write("ht.csv", ht);
    const ProcessResult r = kolafit(
        folder.path(), {"fit", "ht.csv", "--model", models, "--jobs", jobs[i],
                        "--csv", "f.csv", "--json", "f.json", "--table",
                        "tables", "--report", "reports"});
    ASSERT_TRUE(r.exited_with(0)) << visible(r.err);
    out[i] = r.out;
    err[i] = r.err;
    for (const char* name : {"f.csv", "f.json"}) outputs[i][name] = folder.read(name);
    for (const char* dir : {"reports", "tables"}) {
      for (const auto& [name, bytes] : files_of(folder.path() / dir)) {
        outputs[i][std::string(dir) + "/" + name] = bytes;
      }
    }
  }
  EXPECT_TRUE(outputs[0] == outputs[1]);
  EXPECT_EQ(out[0], out[1]);
  // Names the models without a classic report in the order in which they were given. It is a
  // notice and not a failure, as the run still ends with 0.
  EXPECT_NE(err[0].find("kolafit: --report: no classic report for pdi, "
                        "kosugi-mualem, durner-mualem, fx-mualem; their "
                        "results are in the CSV, JSON and tables\n"),
            std::string::npos)
      << err[0];
  // Six samples by six models.
  EXPECT_NE(out[0].find("6 samples, 36 fits: 36 fitted"), std::string::npos)
      << out[0];
  // The classic report is the classic models' alone; every model has its
  // property table.
  EXPECT_TRUE(outputs[0].contains("reports/1010.vg-mualem.out"));
  EXPECT_FALSE(outputs[0].contains("reports/1010.pdi.out"));
  EXPECT_TRUE(outputs[0].contains("tables/1010.pdi.csv"));

  const std::string& csv = outputs[0]["f.csv"];
  std::vector<std::string> lines = batch::split_line(csv, '\n');
  // The text ends in a line feed, so splitting at line feeds leaves an empty piece at the end; it
  // would count as a row.
  lines.pop_back();  // after the last line end
  ASSERT_EQ(lines.size(), 1u + 6u * order.size());
  const nlohmann::json json = nlohmann::json::parse(outputs[0]["f.json"]);
  ASSERT_EQ(json.at("samples").size(), 6u * order.size());
  EXPECT_EQ(json.at("settings").at("models"), nlohmann::json(order));
  std::string id;
  for (std::size_t row = 0; row < 6u * order.size(); ++row) {
    SCOPED_TRACE(row);
    const std::vector<std::string> cells = batch::split_line(lines[row + 1], ',');
    // Rows go through the models within a sample before the next sample starts: row 8 is the
    // second sample (8 / 6 = 1) with the third model (8 % 6 = 2), kosugi-mualem.
    const std::string& model = order[row % order.size()];
    // The first row of a group sets the id that the other five must repeat.
    if (row % order.size() == 0) id = cells[0];
    EXPECT_EQ(cells[0], id);
    EXPECT_EQ(cells[1], model);
    // The JSON lists its samples in the order of the CSV rows, so one index serves for both.
    const nlohmann::json& entry = json.at("samples")[row];
    EXPECT_EQ(entry.at("id"), id);
    EXPECT_EQ(entry.at("model"), model);
    EXPECT_TRUE(entry.contains("rank"));
  }

  ScratchFolder folder;
  folder.write("ht.csv", ht);
  const ProcessResult best = kolafit(
      folder.path(), {"fit", "ht.csv", "--model", models, "--best", "aicc",
                      "--csv", "f.csv", "--quiet"});
  ASSERT_TRUE(best.exited_with(0)) << visible(best.err);
  std::vector<std::string> rows = batch::split_line(folder.read("f.csv"), '\n');
  rows.pop_back();
  // The header and one row per sample: of 36 fits, the 6 best remain.
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::string> header = batch::split_line(rows[0], ',');
  // The position of rank is looked up in the header, so columns may be added before it without
  // changing this test.
  const std::size_t rank =
      std::find(header.begin(), header.end(), "rank") - header.begin();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> cells = batch::split_line(rows[i], ',');
    ASSERT_EQ(cells.size(), header.size()) << rows[i];
    EXPECT_EQ(cells[rank], "1") << rows[i];
  }
}

// Bad samples among good ones: each bad one skipped with its reason in its
// row and on standard error; the good ones fitted; exit code 1.
TEST(KolafitFit, BadSamplesAmongGoodOnes) {
  ScratchFolder folder;
  std::string text = kGoodSample;
  text += "comma,1,\"0,40\"\ncomma,10,0.3\n";
  text += "few,1,0.4\nfew,10,0.3\n";
  // Five points pass the check on the number of points, so the sample reaches the check for equal
  // water contents.
  text += "flat,1,0.3\nflat,10,0.3\nflat,100,0.3\nflat,1000,0.3\nflat,10000,0.3\n";
  // Percentages without --theta-unit percent. The sample is refused and not converted; the 40 in
  // the message is its first value above 1.
  text += "b,1,40\nb,10,38\nb,30,35\nb,100,30\nb,1000,20\nb,10000,10\n";
  text += "z,1,0.40\nz,10,0.38\nz,30,0.35\nz,100,0.30\nz,1000,0.20\nz,10000,0.10\n";
  // Water content rising with suction. The three lower heads average 0.15 and the three higher
  // ones 0.30, so the half that should be wetter is the drier one.
  text += "rise,1,0.10\nrise,10,0.15\nrise,30,0.2\nrise,100,0.25\nrise,1000,0.3\n"
          "rise,10000,0.35\n";
  folder.write("mixed.csv", text);
  // "z" has good retention data but no K above 0, so it loses its three K values and is still
  // fitted. "q" exists in this file alone, so nothing is left to fit; it comes last because it is
  // first met in the second file.
  folder.write("k.csv", "code,h_cm,K\nz,1,0\nz,10,0\nz,100,-1\nq,1,0\n");
  const ProcessResult r =
      kolafit(folder.path(), {"fit", "mixed.csv", "k.csv", "--csv", "f.csv"});
  EXPECT_TRUE(r.exited_with(1));
  // Compared in full, so the order of the samples counts, and so does the silence about "z": it
  // was fitted, and its dropped values appear as a warning in its row instead.
  EXPECT_EQ(r.err,
            "kolafit: comma: skipped: mixed.csv line 8, column 'theta': "
            "\"0,40\" is not a number (a decimal comma?)\n"
            "kolafit: few: skipped: 2 points for 4 free coefficients (a fit "
            "needs 5 or more)\n"
            "kolafit: flat: skipped: all water contents are equal\n"
            "kolafit: b: skipped: a water content above 1 (40); "
            "percentages need --theta-unit percent\n"
            "kolafit: rise: skipped: the water contents do not fall with "
            "suction: the wetter half of the heads holds no more water than "
            "the drier half\n"
            "kolafit: q: skipped: no K/D value above 0 for a fit on log K/D\n");
  const std::string csv = folder.read("f.csv");
  std::vector<std::string> outcomes;
  const auto names = batch::split_line(csv.substr(0, csv.find('\n')), ',');
  const std::size_t warnings = std::size_t(
      std::find(names.begin(), names.end(), "warnings") - names.begin());
  std::size_t at = csv.find('\n') + 1;
  while (at < csv.size()) {
    const std::size_t end = csv.find('\n', at);
    const auto cells = batch::split_line(csv.substr(at, end - at), ',');
    // Id, outcome and warnings. The good sample has no warning, so its text ends with the blank:
    // "a fitted ". The reason for a skipped sample holds commas and quotes and must come out of
    // the CSV unharmed.
    outcomes.push_back(cells[0] + " " + cells[2] + " " + cells.at(warnings));
    at = end + 1;
  }
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{
                "a fitted ",
                "comma skipped mixed.csv line 8, column 'theta': \"0,40\" is "
                "not a number (a decimal comma?)",
                "few skipped 2 points for 4 free coefficients (a fit needs 5 "
                "or more)",
                "flat skipped all water contents are equal",
                "b skipped a water content above 1 (40); percentages need "
                "--theta-unit percent",
                "z fitted 3 K/D values of 0 or below dropped (no logarithm); "
                "fitted to the retention data alone",
                "rise skipped the water contents do not fall with suction: the "
                "wetter half of the heads holds no more water than the drier "
                "half",
                "q skipped no K/D value above 0 for a fit on log K/D; 1 K/D "
                "value of 0 or below dropped (no logarithm)"}));
  // Eight ids in all: "a" and "z" are fitted, the other six skipped.
  EXPECT_NE(r.out.find("8 samples: 2 fitted (2 converged, 0 stopped at "
                       "MAXIT), 6 skipped, 0 abandoned\n"),
            std::string::npos)
      << r.out;
}

// Moves on by one character after a match, so overlapping matches are counted too.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// --plot and --overview: each sample's figures named as its report, a
// skipped sample without figures but in the overview, and the same bytes
// for one thread and for eight.
TEST(KolafitFit, PlotAndOverview) {
  std::string text = kGoodSample;
  // "a/b" cannot be a file name as it stands and becomes a_b, the name that the sample "a_b" also
  // asks for. The pair checks that neither overwrites the other's files.
  for (const char* id : {"a/b", "a_b", "z"}) {
    // Adding the length of the header to the pointer skips that line, so the rows can be appended
    // below the header already in `text`.
    std::string rows = kGoodSample + std::string("code,h_cm,theta\n").size();
    for (std::size_t at = 0; (at = rows.find("a,", at)) != std::string::npos;) {
      rows.replace(at, 1, id);
      // Goes on behind the id just put in and its comma, so inserted text is not searched again.
      at += std::string(id).size() + 1;
    }
    text += rows;
  }
  text += "few,1,0.4\nfew,10,0.3\n";
  std::map<std::string, std::string> outputs[2];
  const char* jobs[2] = {"1", "8"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(jobs[i]);
    ScratchFolder folder;
    folder.write("s.csv", text);
    // Conductivity for "z" alone, so just that sample gets a conductivity figure.
    folder.write("k.csv", "code,h_cm,K\nz,1,20\nz,10,5\nz,100,0.3\nz,1000,0.004\n");
    const ProcessResult r = kolafit(
        folder.path(),
        {"fit", "s.csv", "k.csv", "--jobs", jobs[i], "--report", "reports",
         "--plot", "figs", "--plot-format", "svg,png", "--overview", "all.pdf"});
    ASSERT_TRUE(r.exited_with(1)) << visible(r.err);  // "few" is skipped
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_of(folder.path() / "figs")) {
      names.push_back(name);
      outputs[i]["figs/" + name] = bytes;
      // Looks at the opening bytes, the PNG signature or the XML declaration, to show that a file
      // holds the format its name promises.
      if (name.ends_with(".png")) {
        EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n")) << name;
      } else {
        EXPECT_TRUE(bytes.starts_with("<?xml")) << name;
      }
    }
    // files_of returns the names sorted, so the list can be compared as it stands. The second user
    // of a_b gets "-2", and "few" has no figure because it was skipped.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "a-retention.png", "a-retention.svg",
                         "a_b-2-retention.png", "a_b-2-retention.svg",
                         "a_b-retention.png", "a_b-retention.svg",
                         "z-conductivity.png", "z-conductivity.svg",
                         "z-retention.png", "z-retention.svg"}));
    // The reports of the same samples carry the same names.
    for (const char* report : {"a.out", "a_b.out", "a_b-2.out", "z.out"}) {
      EXPECT_TRUE(fs::exists(folder.path() / "reports" / report)) << report;
    }
    const std::string pdf = folder.read("all.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    // "/Type /Page" is also found inside "/Type /Pages", so the page tree nodes are subtracted;
    // what remains is the number of pages.
    EXPECT_EQ(count_of(pdf, "/Type /Page") - count_of(pdf, "/Type /Pages"), 1u);
    outputs[i]["all.pdf"] = pdf;
  }
  // Includes the PNG, SVG and PDF bytes, so anything that varies between runs, such as a time of
  // writing inside a file, would fail here.
  EXPECT_TRUE(outputs[0] == outputs[1]);
}

// A figure that cannot be written: its name and the reason on standard
// error, exit code 2, and every other file written.
TEST(KolafitFit, FigureThatCannotBeWrittenIsReportedAndOthersGoOn) {
  ScratchFolder folder;
  std::string text = kGoodSample;
  // The header has to go before the letters are replaced, because "theta" holds an "a" as well. In
  // the rows the letter occurs just in the id.
  std::string b = text.substr(std::string("code,h_cm,theta\n").size());
  for (char& c : b) {
    if (c == 'a') c = 'b';
  }
  folder.write("s.csv", text + b);
  // A folder with the figure's name makes the write fail in a way that does not depend on the
  // rights of the user running the tests.
  fs::create_directories(folder.path() / "figs" / "a-retention.svg");
  const ProcessResult r =
      kolafit(folder.path(), {"fit", "s.csv", "--plot", "figs", "--plot-format",
                              "svg,pdf", "--quiet"});
  // The fits succeeded, as the summary line shows; the code 2 comes from the output that could not
  // be written.
  EXPECT_TRUE(r.exited_with(2));
  EXPECT_EQ(r.err, "kolafit: cannot write figure figs/a-retention.svg: Is a "
                   "directory\n");
  EXPECT_NE(r.out.find("2 samples: 2 fitted"), std::string::npos) << r.out;
  for (const char* name : {"a-retention.pdf", "b-retention.svg", "b-retention.pdf"}) {
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "figs" / name)) << name;
  }
  // The three figures and the folder in the way; no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "figs"),
                          fs::directory_iterator()),
            4);
}

// kolafit run --plot: the figures beside each folder's report, the other
// files as without --plot; a folder whose figure cannot be written says so
// in its line and the next folder goes on.
TEST(KolafitRun, PlotBesideTheReport) {
  // `plain` runs without --plot and shows what a folder looks like without figures, `first` gets
  // its figures, and `second` has one of them blocked.
  ScratchFolder plain, first, second;
  for (const ScratchFolder* f : {&plain, &first, &second}) {
    for (const char* name : {"KOLA.CTL", "HOLLERN.DAT"}) {
      copy_into(*f, source("examples/hollern") / name, name);
    }
  }
  fs::create_directories(second.path() / "HOLLERN-retention.svg");
  ASSERT_TRUE(kolafit(plain.path(), {"run"}).exited_with(0));
  // The two folders are named by their paths and the working directory is `plain`, which is not
  // among them, so its files stay as the run before left them.
  const ProcessResult r =
      kolafit(plain.path(), {"run", first.path().string(), second.path().string(),
                             "--plot", "--plot-format", "svg,pdf", "--jobs", "2"});
  // One folder with a failed figure makes the code 1. The fit command gives 2 for the same kind of
  // failure.
  EXPECT_TRUE(r.exited_with(1));
  const std::string converged =
      "converged in 6 iterations; SSQ 0.13443537304958447; R2 0.9893169040617626";
  // The lines follow the order of the arguments although two jobs may finish in another order. The
  // second folder still reports its converged fit, with the failure added behind it.
  EXPECT_EQ(r.out, first.path().string() + ": " + converged + "\n" +
                       second.path().string() + ": " + converged +
                       "; cannot write figure " + second.path().string() +
                       "/HOLLERN-retention.svg: Is a directory\n");
  std::map<std::string, std::string> files = files_of(first.path());
  for (const char* name :
       {"HOLLERN-retention.svg", "HOLLERN-retention.pdf",
        "HOLLERN-conductivity.svg", "HOLLERN-conductivity.pdf"}) {
    ASSERT_EQ(files.count(name), 1u) << name;
    EXPECT_GT(files[name].size(), 1000u) << name;
    // Takes the four figures out one by one, so what remains can be compared with the folder that
    // was run without --plot.
    files.erase(name);
  }
  EXPECT_EQ(files, files_of(plain.path()));
  // A figure after the blocked one is still written.
  EXPECT_TRUE(fs::is_regular_file(second.path() / "HOLLERN-conductivity.pdf"));
}

TEST(Kola, HelpAndVersionAlone) {
  ScratchFolder folder;
  for (const char* flag : {"--help", "--version"}) {
    ProcessOptions options;
    options.folder = folder.path();
    options.args = {flag};
    // No input is set, so standard input is at its end from the start. If the flag led into the
    // console dialogue, the program would find no answers there.
    const ProcessResult r = kola_test::run_kola(options);
    EXPECT_TRUE(r.exited_with(0)) << flag;
    EXPECT_EQ(r.err, "");
    // A flag taken for a file name would leave a file of that name. A control file would show that
    // an ordinary run had begun.
    EXPECT_FALSE(folder.exists(flag));
    EXPECT_FALSE(folder.exists("KOLA.CTL"));
    if (std::string(flag) == "--version") {
      EXPECT_EQ(r.out, "kola 1.0\n");
    } else {
      EXPECT_TRUE(r.out.starts_with("Usage: kola [FILE ...]\n")) << r.out;
    }
  }
}

}  // namespace

namespace {

// Ctrl-C in the middle of a long batch: kolafit stops with exit code 130;
// the CSV and JSON it wrote are whole and hold the samples done, in input
// order and no others; no temporary file is left.
TEST(KolafitFit, InterruptLeavesWholeFilesOfTheSamplesDone) {
  ScratchFolder folder;
  // The UNSODA retention table thirty times over, each copy under new ids.
  const std::string table = bytes_of(source("examples/unsoda/lab_drying_h_t.csv"));
  ASSERT_FALSE(table.empty());
  const std::size_t body = table.find('\n') + 1;
  std::string big = table.substr(0, body);
  std::vector<std::string> ids;
  for (int copy = 0; copy < 30; ++copy) {
    std::size_t at = body;
    std::string last;
    while (at < table.size()) {
      std::size_t end = table.find('\n', at);
      // Covers a table whose last line has no line feed; `at` then moves past the end and the loop
      // stops.
      if (end == std::string::npos) end = table.size();
      const std::string line = table.substr(at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      const std::string id = "c" + std::to_string(copy) + "_" + line.substr(0, line.find(','));
      // The rows of one sample stand together, so a change of id starts a new sample. `ids` thus
      // lists the samples in input order, each copy of the table under its own "c0_", "c1_" and so
      // on.
      if (id != last) ids.push_back(id);
      last = id;
      big += id + line.substr(line.find(',')) + "\n";
    }
  }
  folder.write("big.csv", big);

  const std::string exe = KOLAFIT_EXE;
  std::vector<std::string> args{exe,     "fit",    "big.csv", "--jobs", "1",
                                "--csv", "f.csv",  "--json",  "f.json", "--quiet"};
  // The pointers refer into `args`, which must not change from here to execv. They are built
  // before the fork to keep the child's part short.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Forks here and does not use run_process, which returns after the child has ended and so leaves
  // no moment at which to send the signal.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(folder.path().c_str()) != 0) _exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(exe.c_str(), argv.data());
    // Reached when execv fails; 127 then shows up in the check for 130 below.
    _exit(127);
  }
  // Has to be long enough for at least one sample to be written and short enough for the batch to
  // be still running. The two checks on `rows` further down say which side failed if a machine is
  // too fast or too slow.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_EQ(::kill(child, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The program must end by its own exit and not be killed by the signal, or it would have had no
  // chance to finish its files. 130 is the usual 128 plus the signal's number, 2.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 130);

  const std::string csv = folder.read("f.csv");
  ASSERT_TRUE(csv.starts_with(kHeader));
  ASSERT_TRUE(csv.ends_with("\n"));
  // The number of columns comes from the header without its line feed.
  const std::size_t columns = batch::split_line(
      std::string(kHeader).substr(0, std::string(kHeader).size() - 1), ',').size();
  std::size_t at = std::string(kHeader).size();
  std::size_t rows = 0;
  while (at < csv.size()) {
    const std::size_t end = csv.find('\n', at);
    const std::vector<std::string> cells =
        batch::split_line(csv.substr(at, end - at), ',');
    // A row cut off in the middle of writing would have fewer cells than the header.
    ASSERT_EQ(cells.size(), columns) << "row " << rows;
    ASSERT_LT(rows, ids.size());
    // Row n must be sample n of the input, so the rows form an unbroken beginning of the batch; a
    // sample left out or finished ahead of its turn fails here.
    EXPECT_EQ(cells[0], ids[rows]) << "row " << rows;
    ++rows;
    at = end + 1;
  }
  EXPECT_GT(rows, 0u);
  EXPECT_LT(rows, ids.size()) << "the batch ended before it was interrupted";

  const nlohmann::json json = nlohmann::json::parse(folder.read("f.json"));
  EXPECT_EQ(json.at("interrupted"), true);
  // The CSV and the JSON have to stop at the same sample, or a reader would get two different
  // results from one run.
  EXPECT_EQ(json.at("samples").size(), rows);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  // The order of a directory listing is not defined, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.csv", "f.csv", "f.json"}));
}

}  // namespace
