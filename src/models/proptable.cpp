#include "models/proptable.h"

#include <cmath>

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
constexpr textio::Layout kRow{"(4X,F7.4,E13.4,F7.3,2(E13.4,F8.3))"};
constexpr textio::Layout kHeadRow{"(4X,E13.4,7X,E13.4)"};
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
  if (METHOD == 1 || METHOD == 2) con.write(kRow, WC, COND);
  if (METHOD == 3 || METHOD == 4) con.write(kHeadRow, P, COND);
  if (METHOD == 5 || METHOD == 6) con.write(kRow, WC, DIF);
}

}  // namespace

void PROPTABLE(std::string_view RETFILE, std::string_view CONFILE,
               textio::Report& report, int MTYPE, const ParameterVector& b,
               int METHOD, int NPTS, PlotFiles& files) {
  report.write(kHeader, MTYPE);

  const Coefficients c = coefficients_of(b);
  Model md = start_model(c, MTYPE);
  if (md.n_too_small()) {
    report.write_primary(kNTooSmall, c.n);
    return;
  }
  if (const EvalStatus s = check_domain(c, MTYPE, true); s != EvalStatus::kOk) {
    report.write_primary(domain_message(s));
    return;
  }
  if (NPTS < 3) return;  // no grid to speak of
  derive_kd(md);

  textio::RecordSink& ret = files.open(RETFILE);
  textio::RecordSink& con = files.open(CONFILE);
  const double DX = 1.0 / (NPTS - 2);
  for (long long i = 1; i <= NPTS; ++i) {  // no overflow at the top
    const double SE = grid_saturation(i, NPTS, DX);
    const double WC = water_content(c, SE);
    const double LSE = std::log10(SE);
    const double logk_a = LOGK_a(md, LSE);
    const double LOGP = LOGP_from_se(md, SE);
    if (LOGP > kLogPMax || logk_a < kLogKMin || LSE < -15.0 * c.m) continue;
    const double P = std::pow(10.0, LOGP);
    const LogKD v = conductivity_kernel(md, SE, LSE, PoreForm::kTable, P);
    // Each row shows its own powers, never a value left from a row before.
    const double COND = std::pow(10.0, v.LOGK);
    const double DIF = std::pow(10.0, v.LOGD);
    if (!all_finite({LOGP, P, COND, v.LOGK, DIF, v.LOGD})) continue;
    report.write(kRow, WC, P, LOGP, COND, v.LOGK, DIF, v.LOGD);
    ret.write(kRow, WC, P);
    write_con_point(con, METHOD, WC, P, COND, DIF);
  }

  if (md.van_genuchten()) {
    const double P = 0.0;
    report.write(kWetEndVg, c.wcs, P, c.ks, md.LKS);
    if (METHOD != 5 && METHOD != 6) {
      write_con_point(con, METHOD, c.wcs, P, c.ks, 0.0);
    }
  } else {
    // The air-entry point.
    const double P = 1.0 / c.alpha;
    const double LOGP = std::log10(P);
    const double LOGD = md.LKS - md.DCON;
    const double DIF = std::pow(10.0, LOGD);
    if (all_finite({P, LOGP, LOGD, DIF})) {
      report.write(kRow, c.wcs, P, LOGP, c.ks, md.LKS, DIF, LOGD);
      write_con_point(con, METHOD, c.wcs, P, c.ks, DIF);
    }
  }
  files.close(ret);
  files.close(con);
}

}  // namespace models
