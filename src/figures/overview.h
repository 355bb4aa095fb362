// The overview of a batch: a small retention panel for every sample, 4 x 5
// to an A4 page, failed and skipped samples shown with their reason.
#ifndef KOLA_FIGURES_OVERVIEW_H_
#define KOLA_FIGURES_OVERVIEW_H_

#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "plot/figure.h"

namespace figures {

inline constexpr int kOverviewRows = 5;
inline constexpr int kOverviewColumns = 4;

// One sample's cell: the observed points, the fitted curve and h = 0 at the
// left edge (noted in the page's heading, not in the cell) and the axes as
// in its retention figure, titled by the id (cut to 24
// characters) and R², the axes labelled short ("h (cm)", "θ (cm³/cm³)"). A
// sample that failed shows its reason (see failure_reason), one without
// retention data says so.
plot::Panel overview_cell(const analysis::Analysis& a, std::string_view id);

// The cell of a sample that was skipped before any analysis.
plot::Panel skipped_cell(std::string_view id, std::string_view reason);

// The pages of the overview, cells in their order, each page headed by
// `title`, a note on h = 0 and its number; no cells, no page.
std::vector<plot::Figure> overview(std::vector<plot::Panel> cells,
                                   std::string_view title);

}  // namespace figures

#endif  // KOLA_FIGURES_OVERVIEW_H_
