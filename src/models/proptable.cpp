/*
 * Computes the whole table first and prints it afterwards. property_table checks the coefficients,
 * walks the saturation grid and returns rows together with a status; write_property_table turns
 * that result into report lines and plot file lines, and PROPTABLE chains the two. A failed check
 * returns early with no rows, and the writer then stops before it opens a plot file. The report
 * and both plot files are fed from the same stored rows, so a point dropped during the computation
 * is missing from all three.
 */
#include "models/proptable.h"

#include <cmath>
#include <vector>

#include "models/evalobs.h"
#include "models/hydraulic.h"

namespace models {

namespace {

constexpr textio::Layout kHeader{
    "(/,/,5X,'SOIL HYDRAULIC PROPERTIES (MTYPE =',I2,')',/,5X,37('='),/,8X,"
    "'WC',8X,'P',8X,'LOGP',5X,'COND',7X,'LOGK',7X,'DIF',7X,'LOGD')"};
constexpr textio::Layout kNTooSmall{
    "(/,/,5X,'PARAMETER N IS TOO SMALL (N=',F8.5,'): THIS CASE IS NOT "
    "EXECUTED')"};
constexpr textio::Layout kWcsNotAboveWcr{
    "(/,/,5X,'WCS IS NOT GREATER THAN WCR: THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kAlphaNotPositive{
    "(/,/,5X,'PARAMETER ALPHA IS NOT POSITIVE: THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kNNotPositive{
    "(/,/,5X,'PARAMETER N IS NOT POSITIVE: THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kMNotPositive{
    "(/,/,5X,'PARAMETER M IS NOT POSITIVE: THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kKsNotPositive{
    "(/,/,5X,'PARAMETER KS IS NOT POSITIVE: THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kGammaArgNotPositive{
    "(/,/,5X,'GAMMA FUNCTION ARGUMENT NOT POSITIVE: THIS CASE IS NOT "
    "EXECUTED')"};
// Seven columns for the report. Given two values the record ends after the second, 4 + 7 + 13 = 24
// characters, which is the form the plot files use.
constexpr textio::Layout kRow{"(4X,F7.4,E13.4,F7.3,2(E13.4,F8.3))"};
constexpr textio::Layout kHeadRow{"(4X,E13.4,7X,E13.4)"};
// The second 7X fills the width of LOGP's F7.3 in kRow, so COND and LOGK stay in their columns
// although zero head has no logarithm.
constexpr textio::Layout kWetEndVg{"(4X,F7.4,E13.4,7X,E13.4,F8.3)"};

constexpr double kLogPMax = 20.0;
constexpr double kLogKMin = -30.0;

const textio::Layout& domain_message(EvalStatus s) {
  switch (s) {
    case EvalStatus::kWcsNotAboveWcr:
      return kWcsNotAboveWcr;
    case EvalStatus::kAlphaNotPositive:
      return kAlphaNotPositive;
    case EvalStatus::kNNotPositive:
      return kNNotPositive;
    case EvalStatus::kMNotPositive:
      return kMNotPositive;
    case EvalStatus::kKsNotPositive:
      return kKsNotPositive;
    default:
      return kGammaArgNotPositive;
  }
}

// The plain grid would put points 1, 2 and NPTS at -DX, 0 and 1, where the logarithms fail or the
// curves degenerate, so these three are moved inside (0, 1). NPTS = 12 gives DX = 0.1 and the
// points .025, .05, .1, .2 and so on to .9, then .95.
double grid_saturation(long long i, int NPTS, double DX) {
  double SE = (i - 2) * DX;
  if (i == 1) SE = DX / 4.0;
  if (i == 2) SE = DX / 2.0;
  if (i == NPTS) SE = 1.0 - DX / 2.0;  // applied last: wins for NPTS = 3
  return SE;
}

bool all_finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Plot file lines of one point: WC or P against COND or DIF by METHOD.
void write_con_point(textio::RecordSink& con, int METHOD, double WC, double P,
                     double COND, double DIF) {
  // The METHOD pairs exclude each other, so a point gives at most one line; a METHOD outside 1 to
  // 6 gives none.
  if (METHOD == 1 || METHOD == 2) con.write(kRow, WC, COND);
  if (METHOD == 3 || METHOD == 4) con.write(kHeadRow, P, COND);
  if (METHOD == 5 || METHOD == 6) con.write(kRow, WC, DIF);
}

}  // namespace

PropertyTable property_table(int MTYPE, const ParameterVector& b, int METHOD,
                             int NPTS) {
  PropertyTable table;
  table.MTYPE = MTYPE;
  table.METHOD = METHOD;
  const Coefficients c = coefficients_of(b);
  Model md = start_model(c, MTYPE);
  // Asked before the domain check, so a set that fails both is reported as n too small.
  if (md.n_too_small()) {
    table.status = PropertyTable::Status::kNTooSmall;
    table.n = c.n;
    return table;
  }
  if (const EvalStatus s = check_domain(c, MTYPE, true); s != EvalStatus::kOk) {
    table.status = PropertyTable::Status::kDomain;
    table.domain = s;
    return table;
  }
  if (NPTS < 3) {  // no grid to speak of
    table.status = PropertyTable::Status::kTooFewPoints;
    return table;
  }
  derive_kd(md);

  // NPTS is at least 3 here, so the divisor is at least 1 and DX at most 1.
  const double DX = 1.0 / (NPTS - 2);
  table.rows.reserve(size_t(NPTS));
  for (long long i = 1; i <= NPTS; ++i) {  // no overflow at the top
    const double SE = grid_saturation(i, NPTS, DX);
    const double WC = water_content(c, SE);
    const double LSE = std::log10(SE);
    const double logk_a = LOGK_a(md, LSE);
    const double LOGP = LOGP_from_se(md, SE);
    // The limits are tested on logarithms before the powers are formed. The last one drops points
    // where SE^(1/m) is below 1e-15: with m = 0.5 that means log10 SE below -7.5. A NaN LOGP makes
    // its comparison false and is caught by all_finite further down.
    if (LOGP > kLogPMax || logk_a < kLogKMin || LSE < -15.0 * c.m) continue;
    const double P = std::pow(10.0, LOGP);
    const LogKD v = conductivity_kernel(md, SE, LSE, PoreForm::kTable, P);
    // Each row shows its own powers, never a value left from a row before.
    const double COND = std::pow(10.0, v.LOGK);
    const double DIF = std::pow(10.0, v.LOGD);
    // A logarithm can be finite while its power overflows to infinity, so both are tested.
    if (!all_finite({LOGP, P, COND, v.LOGK, DIF, v.LOGD})) continue;
    table.rows.push_back({WC, P, LOGP, COND, v.LOGK, DIF, v.LOGD});
  }

  if (md.van_genuchten()) {
    table.wet_end = true;
    // P = 0 is a real value here; the zeros for LOGP, DIF and LOGD are fillers that the writer
    // does not print.
    table.end = {c.wcs, 0.0, 0.0, c.ks, md.LKS, 0.0, 0.0};
  } else {
    // The air-entry point.
    const double P = 1.0 / c.alpha;
    const double LOGP = std::log10(P);
    const double LOGD = md.LKS - md.DCON;
    const double DIF = std::pow(10.0, LOGD);
    // An alpha as small as 1e-310 would overflow P to infinity. air_entry then stays false and the
    // table ends with its last grid row.
    if (all_finite({P, LOGP, LOGD, DIF})) {
      table.air_entry = true;
      table.end = {c.wcs, P, LOGP, c.ks, md.LKS, DIF, LOGD};
    }
  }
  return table;
}

void write_property_table(std::string_view RETFILE, std::string_view CONFILE,
                          textio::Report& report, const PropertyTable& table,
                          PlotFiles& files) {
  // Written before the status is looked at, so a rejected case still shows its header.
  report.write(kHeader, table.MTYPE);
  switch (table.status) {
    case PropertyTable::Status::kNTooSmall:
      report.write_primary(kNTooSmall, table.n);
      return;
    case PropertyTable::Status::kDomain:
      report.write_primary(domain_message(table.domain));
      return;
    case PropertyTable::Status::kTooFewPoints:
      return;
    case PropertyTable::Status::kRows:
      break;
  }
  const int METHOD = table.METHOD;
  textio::RecordSink& ret = files.open(RETFILE);
  textio::RecordSink& con = files.open(CONFILE);
  for (const PropertyTable::Row& r : table.rows) {
    report.write(kRow, r.WC, r.P, r.LOGP, r.COND, r.LOGK, r.DIF, r.LOGD);
    ret.write(kRow, r.WC, r.P);
    write_con_point(con, METHOD, r.WC, r.P, r.COND, r.DIF);
  }
  const PropertyTable::Row& e = table.end;
  // Neither branch below writes to ret: the retention file holds grid rows alone.
  if (table.wet_end) {
    report.write(kWetEndVg, e.WC, e.P, e.COND, e.LOGK);
    // The wet end has no diffusivity, so METHOD 5 and 6 get no closing line. For the other methods
    // the 0.0 passed as DIF is not printed.
    if (METHOD != 5 && METHOD != 6) {
      write_con_point(con, METHOD, e.WC, e.P, e.COND, 0.0);
    }
  } else if (table.air_entry) {
    report.write(kRow, e.WC, e.P, e.LOGP, e.COND, e.LOGK, e.DIF, e.LOGD);
    write_con_point(con, METHOD, e.WC, e.P, e.COND, e.DIF);
  }
  files.close(ret);
  files.close(con);
}

void PROPTABLE(std::string_view RETFILE, std::string_view CONFILE,
               textio::Report& report, int MTYPE, const ParameterVector& b,
               int METHOD, int NPTS, PlotFiles& files) {
  write_property_table(RETFILE, CONFILE, report,
                       property_table(MTYPE, b, METHOD, NPTS), files);
}

}  // namespace models
