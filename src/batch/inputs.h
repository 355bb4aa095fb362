// kolafit's inputs: which files are CSV tables and which classic data
// files, and where each sample's rows are. The files are read twice: once
// through, to find the samples and the blocks of rows each has (`index`),
// then one sample at a time (`load_sample`), so that memory grows with the
// largest sample and not with the files when a sample's rows are together.
#ifndef KOLA_BATCH_INPUTS_H_
#define KOLA_BATCH_INPUTS_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/csv_table.h"
#include "batch/sample.h"

namespace batch {

struct InputFile {
  enum class Format { kCsv, kDataFile };
  std::string path;
  Format format = Format::kCsv;
  CsvLayout layout;  // kCsv
  std::string stem;  // the file name without folder and extension
};

// Rows of one sample that follow each other in one file: `rows` records
// from the record at `offset` (on `line`); a data file is one block.
struct Block {
  int file = 0;
  std::int64_t offset = 0;
  long line = 0;
  long rows = 0;
};

struct SampleEntry {
  std::string id;
  std::vector<Block> blocks;  // in reading order
};

// Joins rows into samples by id: samples in the order of their first
// appearance, each with its blocks in reading order. Rows of one id that
// follow each other in one source are one block. kolafit's files and the
// Python package's frames are joined alike.
class SampleIndex {
 public:
  explicit SampleIndex(std::vector<SampleEntry>& samples) : samples_(samples) {}

  // A row of `source` with `id`, at `offset` on `line`.
  void add_row(int source, const std::string& id, std::int64_t offset,
               long line);
  // A whole source as one block of `id` (a classic data file).
  void add_whole(int source, const std::string& id);

 private:
  std::vector<SampleEntry>& samples_;
  std::unordered_map<std::string, int> by_id_;
  int current_ = -1;
  int last_source_ = -1;
};

struct Inputs {
  std::vector<InputFile> files;
  // In the order of their first appearance, the files taken in the order
  // given.
  std::vector<SampleEntry> samples;
  std::vector<std::string> notes;  // columns ignored, and why
};

struct InputsRead {
  std::optional<Inputs> inputs;
  // When inputs is nullopt: the file that cannot be opened or read, or
  // whose header names no known column, and why. Empty when cancelled.
  std::string error;
  bool file_error = false;  // error: the file could not be opened or read
};

// The first pass. A file whose first line names a known column is a CSV
// table; one whose first line looks like a header (two or more cells, none
// a number, the next line as many) without a known column is an error;
// any other file is a classic data file, one sample named by its stem. A
// CSV table without an id column is one sample named likewise. Rows whose
// cells are all empty count for nothing. Stops early, with no inputs and
// no error, when `cancel` is set.
[[nodiscard]] InputsRead index_inputs(std::span<const std::string> paths,
                                      const ReadOptions& options,
                                      const std::atomic<bool>* cancel);

// The second pass for one sample: its rows from every block, in order,
// turned into points. Safe to call from many threads at once.
[[nodiscard]] Sample load_sample(const Inputs& inputs,
                                 const SampleEntry& entry,
                                 const ReadOptions& options);

}  // namespace batch

#endif  // KOLA_BATCH_INPUTS_H_
