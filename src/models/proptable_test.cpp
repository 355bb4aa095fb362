/*
 * Runs PROPTABLE end to end against sinks in memory and compares the text it writes, column by
 * column where that matters. The helper `table` packs coefficients into a parameter vector, makes
 * the call and splits the outputs into lines; the tests then look at the report, the second
 * printer unit, the two plot files and the log of open and close calls. Expected values come from
 * closed forms or from the field widths of the layouts, so a change to a layout or to the grid
 * shows up here first.
 */
#include "models/proptable.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "models/hydraulic.h"
#include "textio/channels.h"
#include "textio/report.h"

namespace models {
namespace {

using Lines = std::vector<std::string>;

// Plot files in memory, with a log of what was opened and closed.
class MemoryPlotFiles final : public PlotFiles {
 public:
  // Opening a name again replaces its sink with an empty one, as truncating a file would, and
  // destroys the old sink, so an earlier reference to it must not be used. The map owns the sink,
  // which keeps the returned reference valid after this call.
  textio::RecordSink& open(std::string_view name) override {
    events.push_back("open " + std::string(name));
    auto& sink = files[std::string(name)];
    sink = std::make_unique<textio::MemorySink>();
    return *sink;
  }
  // Finds the name by the sink's address. The sink stays in the map, so its text can still be read
  // after closing.
  void close(textio::RecordSink& sink) override {
    for (const auto& [name, s] : files) {
      if (s.get() == &sink) events.push_back("close " + name);
    }
  }
  // A name that was not opened gives no lines, the same result as an opened file left empty;
  // `events` tells the two apart.
  Lines lines(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? Lines{} : split(it->second->text());
  }
  // Each line must end in CR LF: "a\r\nb\r\n" gives two lines and an empty text gives none. Text
  // left after the last line end fails the calling test.
  static Lines split(const std::string& text) {
    Lines out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      out.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return out;
  }

  std::map<std::string, std::unique_ptr<textio::MemorySink>> files;
  Lines events;
};

struct Table {
  Lines report;   // IOUT
  Lines printer;  // unit 7 beside it
  MemoryPlotFiles plots;
};

// The array follows the coefficient order k = 1 to 7, and slot_of finds the place of each in b.
// The other slots stay zero.
ParameterVector vector_of(const Coefficients& c) {
  ParameterVector b{};
  const double v[7] = {c.wcr, c.wcs, c.alpha, c.n, c.m, c.l, c.ks};
  for (int k = 1; k <= 7; ++k) b[slot_of(k)] = v[k - 1];
  return b;
}

std::unique_ptr<Table> table(const Coefficients& c, int MTYPE, int METHOD,
                             int NPTS) {
  auto t = std::make_unique<Table>();
  textio::MemorySink primary;
  textio::MemorySink also;
  // The first sink plays IOUT and the second the printer unit. Both are local, so their text is
  // copied into `t` before the function returns.
  textio::Report report(primary, &also);
  PROPTABLE("RETPLT.OUT", "CONPLT.OUT", report, MTYPE, vector_of(c), METHOD,
            NPTS, t->plots);
  t->report = MemoryPlotFiles::split(primary.text());
  t->printer = MemoryPlotFiles::split(also.text());
  return t;
}

// The two empty lines come from the two slashes that open the layout.
const Lines kHeader3 = {
    "",
    "",
    "     SOIL HYDRAULIC PROPERTIES (MTYPE = 3)",
    "     =====================================",
    "        WC        P        LOGP     COND       LOGK       DIF       LOGD",
};

Lines with_header(int MTYPE, const Lines& rest) {
  Lines out = kHeader3;
  // The I2 field pads a one-digit MTYPE with a blank: 3 prints as " 3", 10 as "10".
  out[2] = "     SOIL HYDRAULIC PROPERTIES (MTYPE =" +
           std::string(MTYPE < 10 ? " " : "") + std::to_string(MTYPE) + ")";
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Van Genuchten-Mualem, m = 1 - 1/n; the numbers from the closed forms
// K = Ks Se^l (1 - (1 - Se^(1/m))^m)^2 and D = K |dh/dtheta|, computed apart.
TEST(Proptable, GoldenTableAndPlotFiles) {
  // m is 0.375 and WC = 0.05 + 0.4 SE. For SE = 0.5, SE^(-1/m) - 1 = 5.35; raised to 1/n this is
  // 2.85, and divided by alpha it gives the head 142.6 of the third row.
  const Coefficients c{0.05, 0.45, 0.02, 1.6, 1 - 1 / 1.6, 0.5, 25.0};
  const auto t = table(c, 3, 2, 4);  // DX = 0.5: SE .125 .25 .5 .75
  const Lines want =
      with_header(3, {
                         "      .1000    .1596E+04  3.203    .1901E-04  -4.721 "
                         "   .1015E+01    .007",
                         "      .1500    .4961E+03  2.696    .1098E-02  -2.959 "
                         "   .9314E+01    .969",
                         "      .2500    .1426E+03  2.154    .6849E-01  -1.164 "
                         "   .9661E+02   1.985",
                         "      .3500    .5467E+02  1.738    .9431E+00   -.025 "
                         "   .5348E+03   2.728",
                         "      .4500    .0000E+00           .2500E+02   1.398",
                     });
  EXPECT_EQ(t->report, want);
  EXPECT_EQ(t->printer, want);
  EXPECT_EQ(t->plots.lines("RETPLT.OUT"), (Lines{
                                              "      .1000    .1596E+04",
                                              "      .1500    .4961E+03",
                                              "      .2500    .1426E+03",
                                              "      .3500    .5467E+02",
                                          }));
  EXPECT_EQ(t->plots.lines("CONPLT.OUT"), (Lines{
                                              "      .1000    .1901E-04",
                                              "      .1500    .1098E-02",
                                              "      .2500    .6849E-01",
                                              "      .3500    .9431E+00",
                                              "      .4500    .2500E+02",
                                          }));
  // Both files are open at the same time, since each row goes to both before the next row is
  // taken.
  EXPECT_EQ(t->plots.events, (Lines{"open RETPLT.OUT", "open CONPLT.OUT",
                                    "close RETPLT.OUT", "close CONPLT.OUT"}));
}

// WC = SE with WCR 0 and WCS 1: the grid can be read off the plot file.
Lines grid_column(int NPTS) {
  const auto t = table({0.0, 1.0, 0.1, 0.5, 1.0, 0.5, 1.0}, 5, 1, NPTS);
  Lines wc;
  for (const std::string& line : t->plots.lines("RETPLT.OUT")) {
    // Skips the 4X and takes the F7.4 field that holds WC.
    wc.push_back(line.substr(4, 7));
  }
  return wc;
}

TEST(Proptable, GridOfSaturations) {
  // With three points DX is 1: the first two are 1/4 and 1/2, and the last, 1 - 1/2, repeats the
  // second.
  EXPECT_EQ(grid_column(3), (Lines{"  .2500", "  .5000", "  .5000"}));
  EXPECT_EQ(grid_column(12),
            (Lines{"  .0250", "  .0500", "  .1000", "  .2000", "  .3000",
                   "  .4000", "  .5000", "  .6000", "  .7000", "  .8000",
                   "  .9000", "  .9500"}));
  // The driest SE is 0.00025, whose logarithm of about -3.6 is far above the limit of -15 m = -15,
  // so no row is lost.
  EXPECT_EQ(grid_column(1002).size(), 1002u);
}

TEST(Proptable, PlotFileLinesByMethod) {
  struct Case {
    int line;
    int MTYPE, METHOD;
    // WC and one value take 4 + 7 + 13 = 24 characters; P and COND take 4 + 13 + 7 + 13 = 37.
    size_t con_width;
    bool closing;  // a wet-end line in the conductivity/diffusivity file
  };
  const Case kCases[] = {
      {__LINE__, 3, 1, 24, true},  {__LINE__, 3, 2, 24, true},
      {__LINE__, 1, 3, 37, true},  {__LINE__, 4, 4, 37, true},
      {__LINE__, 3, 5, 24, false}, {__LINE__, 2, 6, 24, false},
      {__LINE__, 5, 5, 24, true},  {__LINE__, 6, 3, 37, true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    // n = 3 keeps m positive under both restrictions: 1 - 1/n is 2/3 for MTYPE 3 and 1 - 2/n is
    // 1/3 for MTYPE 4, which would need n above 2. MTYPE 1 and 2 take an m of their own.
    const double n = k.MTYPE >= 5 ? 0.8 : 3.0;
    const double m = k.MTYPE >= 5   ? 1.0
                     : k.MTYPE == 3 ? 1 - 1 / n
                     : k.MTYPE == 4 ? 1 - 2 / n
                                    : 0.5;
    const auto t =
        table({0.05, 0.45, 0.02, n, m, 0.5, 25.0}, k.MTYPE, k.METHOD, 12);
    const Lines ret = t->plots.lines("RETPLT.OUT");
    const Lines con = t->plots.lines("CONPLT.OUT");
    ASSERT_EQ(ret.size(), 12u);
    // The missing thirteenth line belongs to van Genuchten types plotted by diffusivity; Brooks &
    // Corey types have a DIF at air entry and keep it.
    ASSERT_EQ(con.size(), k.closing ? 13u : 12u);
    for (const std::string& line : ret) EXPECT_EQ(line.size(), 24u);
    for (const std::string& line : con) EXPECT_EQ(line.size(), k.con_width);
    // Report: header, 12 rows, the closing row.
    EXPECT_EQ(t->report.size(), 5u + 12u + 1u);
  }
}

TEST(Proptable, VanGenuchtenClosingRowAtZeroHead) {
  const Coefficients c{0.05, 0.45, 0.02, 3.0, 1 - 2 / 3.0, 0.5, 10.0};
  const auto t = table(c, 4, 3, 3);
  EXPECT_EQ(t->report.back(),
            "      .4500    .0000E+00           .1000E+02   1.000");
  EXPECT_EQ(t->plots.lines("CONPLT.OUT").back(),
            "        .0000E+00           .1000E+02");
}

TEST(Proptable, BrooksCoreyClosingRowAtAirEntry) {
  // P = 1/0.04 = 25; LOGD = log10 Ks - log10(0.4*0.5*0.04) = 1 + 2.09691.
  const Coefficients c{0.05, 0.45, 0.04, 0.5, 1.0, 0.5, 10.0};
  // DIF is Ks / (0.4 * 0.5 * 0.04) = 10 / 0.008 = 1250, and its logarithm is 3.097.
  const char* kRow =
      "      .4500    .2500E+02  1.398    .1000E+02   1.000    .1250E+04   "
      "3.097";
  struct Case {
    int line;
    int METHOD;
    const char* con;
  };
  const Case kCases[] = {
      {__LINE__, 2, "      .4500    .1000E+02"},
      {__LINE__, 4, "        .2500E+02           .1000E+02"},
      {__LINE__, 6, "      .4500    .1250E+04"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    const auto t = table(c, 6, k.METHOD, 5);
    EXPECT_EQ(t->report.back(), kRow);
    EXPECT_EQ(t->plots.lines("CONPLT.OUT").back(), k.con);
    EXPECT_EQ(t->plots.lines("RETPLT.OUT").size(), 5u);  // no closing line
  }
}

TEST(Proptable, DryRowsAreLeftOutEverywhere) {
  // n = 1.05: m = 0.0476, rows with log10 SE < -15m = -0.714 are skipped.
  const Coefficients c{0.05, 0.45, 0.02, 1.05, 1 - 1 / 1.05, 0.5, 25.0};
  const auto t = table(c, 3, 4, 12);
  const Lines ret = t->plots.lines("RETPLT.OUT");
  ASSERT_EQ(ret.size(), 9u);  // .025, .05 and .1 are out
  // SE = 0.2 is the first point kept: its logarithm, -0.699, is just above -0.714, and WC = 0.05 +
  // 0.4 * 0.2 = 0.13.
  EXPECT_EQ(ret.front().substr(4, 7), "  .1300");
  // Nine rows plus the closing one, which does not pass through the dry limit.
  EXPECT_EQ(t->plots.lines("CONPLT.OUT").size(), 10u);
  EXPECT_EQ(t->report.size(), 5u + 9u + 1u);
}

TEST(Proptable, NTooSmallWritesOnlyTheMessageToIout) {
  // This n is above 2 and is still refused for MTYPE 2, so the bound does not sit at 2 itself.
  const Coefficients c{0.05, 0.45, 0.02, 2.006, 0.5, 0.5, 25.0};
  const auto t = table(c, 2, 2, 12);
  EXPECT_EQ(t->report,
            with_header(2, {"", "",
                            "     PARAMETER N IS TOO SMALL (N= 2.00600): THIS "
                            "CASE IS NOT EXECUTED"}));
  EXPECT_EQ(t->printer, with_header(2, {}));
  EXPECT_TRUE(t->plots.events.empty());
}

TEST(Proptable, CoefficientsOutsideTheDomainsAreNotExecuted) {
  struct Case {
    int line;
    int MTYPE;
    Coefficients c;
    const char* message;
  };
  // The equal water contents and the zeros for alpha, m and Ks sit exactly on their bounds, which
  // shows that the bounds themselves are excluded.
  const Case kCases[] = {
      {__LINE__,
       3,
       {0.45, 0.45, 0.02, 1.6, 0.375, 0.5, 25},
       "WCS IS NOT GREATER THAN WCR"},
      {__LINE__,
       5,
       {0.05, 0.45, 0.0, 1.6, 1, 0.5, 25},
       "PARAMETER ALPHA IS NOT POSITIVE"},
      {__LINE__,
       6,
       {0.05, 0.45, 0.02, -1.0, 1, 0.5, 25},
       "PARAMETER N IS NOT POSITIVE"},
      {__LINE__,
       1,
       {0.05, 0.45, 0.02, 1.6, 0.0, 0.5, 25},
       "PARAMETER M IS NOT POSITIVE"},
      {__LINE__,
       3,
       {0.05, 0.45, 0.02, 1.6, 0.375, 0.5, 0.0},
       "PARAMETER KS IS NOT POSITIVE"},
      {__LINE__,
       1,
       {0.05, 0.45, 0.02, -0.5, 0.5, 0.5, 25},  // q > 0, p < 0
       "PARAMETER N IS NOT POSITIVE"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    const auto t = table(k.c, k.MTYPE, 2, 12);
    EXPECT_EQ(t->report,
              with_header(k.MTYPE, {"", "",
                                    std::string("     ") + k.message +
                                        ": THIS CASE IS NOT EXECUTED"}));
    EXPECT_EQ(t->printer, with_header(k.MTYPE, {}));
    // An empty log means that no plot file was opened, so a rejected case does not truncate files
    // that already exist.
    EXPECT_TRUE(t->plots.events.empty());
  }
}

TEST(Proptable, TooFewPointsGiveTheHeaderOnly) {
  // The coefficients are valid, so the point count alone stops the table. NPTS = 2 is the value
  // for which DX would divide by zero.
  for (int NPTS : {2, 0, -5}) {
    const auto t = table({0.05, 0.45, 0.02, 1.6, 0.375, 0.5, 25}, 3, 2, NPTS);
    EXPECT_EQ(t->report, with_header(3, {}));
    EXPECT_TRUE(t->plots.events.empty());
  }
}

// COND and DIF are the powers of the row's own LOGK and LOGD, also beyond
// |log| = 35.
TEST(Proptable, EveryRowShowsItsOwnConductivityAndDiffusivity) {
  // Ks = 1e38 puts LOGK of the wettest rows close to 38.
  const auto t = table({0.05, 0.45, 0.02, 0.5, 1.0, 0.5, 1e38}, 5, 1, 12);
  ASSERT_EQ(t->report.size(), 5u + 12u + 1u);
  for (size_t r = 5; r < 5 + 12; ++r) {
    SCOPED_TRACE(t->report[r]);
    const std::string& row = t->report[r];
    // The offsets add up the widths of the row layout: 4 + 7 + 13 + 7 = 31 for COND, then 44, 52
    // and 65 for the three columns after it.
    const double COND = std::stod(row.substr(31, 13));
    const double LOGK = std::stod(row.substr(44, 8));
    const double DIF = std::stod(row.substr(52, 13));
    const double LOGD = std::stod(row.substr(65, 8));
    // Three decimals of LOGK can be off by 0.0005 and four digits of COND by about 0.0002 in the
    // logarithm, so 1e-3 covers the rounding of both.
    EXPECT_NEAR(std::log10(COND), LOGK, 1e-3);
    EXPECT_NEAR(std::log10(DIF), LOGD, 1e-3);
  }
}

}  // namespace
}  // namespace models
