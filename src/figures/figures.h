// The figures of one analysed sample, as plot::Figure descriptions: the
// retention curve, and the conductivity or diffusivity curve, each with the
// observed points, the fitted curve, a legend and a residual panel below.
// Pure functions of the analysis: the same analysis gives the same figure.
// No value that is not finite reaches a figure.
#ifndef KOLA_FIGURES_FIGURES_H_
#define KOLA_FIGURES_FIGURES_H_

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "plot/axis.h"
#include "plot/figure.h"

namespace figures {

// Heads at or below this (cm) stand for h = 0: the analysis keeps heads off
// zero there. They are drawn at the left edge of a log head axis.
inline constexpr double kZeroHead = 1e-5;

inline constexpr std::string_view kHeadLabel = "pressure head h (cm)";
inline constexpr std::string_view kWaterContentLabel =
    "water content θ (cm³/cm³)";
inline constexpr std::string_view kConductivityLabel = "K (cm/d)";
inline constexpr std::string_view kDiffusivityLabel = "D (cm²/d)";
inline constexpr std::string_view kEdgeNote = "h = 0 (left edge)";

// Points of a smooth curve; empty when the model cannot be evaluated.
struct Curve {
  std::vector<double> x, y;
};

// θ(h) of the analysis' coefficients (a.values, a.MTYPE) at `points` heads
// evenly spaced in log10 h from `lo` to `hi` (0 < lo < hi), and for Brooks
// and Corey at the air-entry head 1/α between them.
Curve retention_curve(const analysis::Analysis& a, double lo, double hi,
                      int points);

// K or D (never its logarithm) of the analysis' coefficients by a.METHOD at
// `points` arguments from `lo` to `hi`: heads evenly spaced in log10 h for
// METHOD 3 and 4 (with 1/α as above), water contents evenly spaced
// otherwise. Values the model
// evaluation holds at its limits (log10 K at -30, log10 D at ±30) are left
// out, so a curve never runs along a clamp.
Curve kd_curve(const analysis::Analysis& a, double lo, double hi, int points);

// Whether an analysis' property table asks for curves of a kind of data
// the sample does not have: as the console's table does (kAsked), or not
// (kIgnored: kolafit computes the table for its own outputs, not for the
// figures).
enum class TableCurves { kAsked, kIgnored };

// The retention data of an analysis as its figures draw them.
struct RetentionData {
  bool observed = false;     // points and residuals (else the curve alone)
  std::vector<double> h;     // heads, 0 for h = 0 (at or below kZeroHead)
  std::vector<double> theta;  // observed water contents
  std::vector<double> h_residual, residual;  // θ − θ_fit
  std::optional<double> fitted_at_zero;      // θ_fit at h = 0, if observed
  plot::Range range;  // of the head axis: whole decades around the heads
  Curve curve;        // over `range`
  // Of the water content axis: the observed values and the curve, the curve
  // only within 0..1, so that one running away beyond the data does not
  // squeeze them together.
  plot::Range theta_range;
};

// nullopt when the analysis failed (see failure_reason) or has neither
// retention data nor a property table that asks (see TableCurves); without
// data the heads run where the model's water content changes.
std::optional<RetentionData> retention_data(
    const analysis::Analysis& a, TableCurves table = TableCurves::kAsked);

// What a figure shows; its name in file names.
enum class Kind { kRetention, kConductivity, kDiffusivity };
std::string_view kind_name(Kind kind);  // "retention", "conductivity", ...

struct SampleFigure {
  Kind kind = Kind::kRetention;
  plot::Figure figure;
};

// θ against h on a log axis (whole decades around the data, h = 0 at the
// left edge), pF on the top axis, the observed points and the fitted curve,
// the legend (sample, model, coefficients, R²) beside the frame, and the
// residuals θ − θ_fit in a panel below. nullopt when the analysis has no
// retention data and no property table that asks; a panel with the reason (see
// failure_reason) when it has retention data but was abandoned or
// cancelled. `model` heads the legend; empty: model_title(a.MTYPE).
std::optional<plot::Figure> retention_figure(
    const analysis::Analysis& a, std::string_view id, std::string_view model,
    TableCurves table = TableCurves::kAsked);

// K(h) log-log (METHOD 3, 4), or log K or log D against θ (METHOD 1, 2 and
// 5, 6), the observed points and the curve over the data's range, the
// residuals on the scale fitted (log10 K or D under a log fit). Drawn only
// when there are K/D data or the property table asks for it (then the
// curve alone, over the range where the model changes); as
// retention_figure otherwise.
std::optional<plot::Figure> kd_figure(
    const analysis::Analysis& a, std::string_view id, std::string_view model,
    TableCurves table = TableCurves::kAsked);

// The figures there are, retention first.
std::vector<SampleFigure> sample_figures(
    const analysis::Analysis& a, std::string_view id, std::string_view model,
    TableCurves table = TableCurves::kAsked);

// One sample fitted with several models (kolafit --model a,b,...): the
// observed points once and every model's fitted curve, the legend naming
// each model (analysis::model_name's, or --model's name of a classic type)
// with its coefficients and R²; no residual panel. The retention figure
// draws the models that have a retention curve; the K/D figure is drawn
// when the sample's fits took K/D data, with the models that fitted them.
// Models that failed are left out (the legend says so); nothing is drawn
// when none has a curve. The fits share the sample's data.
struct ModelFit {
  std::string_view name;
  const analysis::Analysis* analysis = nullptr;
};
std::vector<SampleFigure> model_figures(std::span<const ModelFit> fits,
                                        std::string_view id);

// A figure of one panel that shows `reason` in an empty frame titled by the
// sample id.
plot::Figure failed_figure(std::string_view id, std::string_view reason);

}  // namespace figures

#endif  // KOLA_FIGURES_FIGURES_H_
