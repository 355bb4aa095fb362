// Samples from columns of values, one entry per row, as the Python
// package's data frames give them: a retention table (id, head, water
// content, weight) and a K/D table (id, x, K or D, weight), joined by id as
// kolafit joins its files, each row's points made as a CSV row's are.
#ifndef KOLA_BATCH_COLUMNS_H_
#define KOLA_BATCH_COLUMNS_H_

#include <string>
#include <vector>

#include "batch/sample.h"

namespace batch {

// One table. NaN is an empty cell; w empty: no weight column. Rows are
// named "<name>.iloc[i]" (0-based) and columns by their names in messages.
struct PointColumns {
  std::string name;
  std::vector<std::string> ids;
  std::vector<double> x, y, w;
  std::string x_name, y_name, w_name;
};

struct ColumnSamples {
  std::vector<Sample> samples;  // in the order of their first appearance
  // When not empty: why the columns cannot be read (lengths that differ,
  // a value that is infinite), and nothing else is set.
  std::string error;
};

// The samples of `retention` (x the head in cm, y the water content) and
// `kd` (x the head or the water content, y K in cm/d or D in cm2/d, all of
// `kind`), retention rows first. A row with a value but no point (a head
// without its water content) counts as unpaired, as in a CSV file.
[[nodiscard]] ColumnSamples samples_of_columns(const PointColumns& retention,
                                               const PointColumns& kd,
                                               KdKind kind);

}  // namespace batch

#endif  // KOLA_BATCH_COLUMNS_H_
