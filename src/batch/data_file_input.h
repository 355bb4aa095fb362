// The classic observed data file as one kolafit sample: a title line, then
// records X Y W, retention first, a record with a negative X, then the K/D
// records. What the K/D records are is not in the file: --kd says it.
#ifndef KOLA_BATCH_DATA_FILE_INPUT_H_
#define KOLA_BATCH_DATA_FILE_INPUT_H_

#include <string>

#include "batch/csv_table.h"
#include "textio/reading.h"
#include "batch/sample.h"

namespace batch {

// The sample of the file at `path`, read as the console run reads it, its
// values turned into cm, cm/d, cm2/d and fractions by the units of
// `options` (the base units where none is given). A file that cannot be
// opened or a record that is not a record of numbers sets sample.error.
[[nodiscard]] Sample read_data_file(const std::string& path, std::string id,
                                    const ReadOptions& options);

// The same from lines already open (a text in memory: kolafit serve's
// pasted data); messages name the source by lines.name().
[[nodiscard]] Sample read_data_lines(textio::LineSource& lines, std::string id,
                                     const ReadOptions& options);

}  // namespace batch

#endif  // KOLA_BATCH_DATA_FILE_INPUT_H_
