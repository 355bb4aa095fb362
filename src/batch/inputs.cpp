/*
 * Finds the samples in the input files in one pass and reads their points in a second.
 * index_inputs decides each file's format from its first lines and feeds the rows to SampleIndex,
 * which records only where each sample's rows lie. load_sample later opens the files again, goes
 * to those blocks and collects the points of one sample. Both passes must skip the same blank
 * records and derive ids in the same way, because the row counts and ids of the first are checked
 * against the second.
 */
#include "batch/inputs.h"

#include <filesystem>

#include "batch/csv.h"
#include "batch/data_file_input.h"

namespace batch {
namespace {

bool blank(std::string_view cell) {
  return cell.find_first_not_of(" \t") == std::string_view::npos;
}

// A record without fields is blank too. One with an open quote is not, even if its cells are
// empty, so that it is not silently passed over.
bool blank_record(const CsvRecord& record) {
  for (const std::string& field : record.fields) {
    if (!blank(field)) return false;
  }
  return !record.open_quote;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Without an id column the file's stem names every row. A row too short to reach the column gets
// an empty id, which is kept as a sample of its own and not merged into a neighbour.
std::string id_of(const InputFile& file, const CsvRecord& record) {
  const int column = file.layout.id.index;
  if (column < 0) return file.stem;
  if (std::size_t(column) >= record.fields.size()) return {};
  return trimmed(record.fields[size_t(column)]);
}

// A first line that reads like a header: two or more cells, none a number.
bool looks_like_header(const std::vector<std::string>& cells) {
  if (cells.size() < 2) return false;
  for (const std::string& cell : cells) {
    if (blank(cell) || read_number(cell)) return false;
  }
  return true;
}

}  // namespace

// Extends the current block only while source and id both stay the same; otherwise it opens a new
// one. Ids A, A, B, A in one source give A two blocks, of 2 and 1 rows, and B one.
void SampleIndex::add_row(int source, const std::string& id,
                          std::int64_t offset, long line) {
  if (source == last_source_ && current_ >= 0 &&
      samples_[size_t(current_)].id == id) {
    ++samples_[size_t(current_)].blocks.back().rows;
    return;
  }
  last_source_ = source;
  // The size before the push is the index the new sample will have, so the map entry and the
  // vector must be extended together.
  auto [it, fresh] = by_id_.try_emplace(id, int(samples_.size()));
  if (fresh) samples_.push_back({id, {}});
  current_ = it->second;
  samples_[size_t(current_)].blocks.push_back({source, offset, line, 1});
}

void SampleIndex::add_whole(int source, const std::string& id) {
  auto [it, fresh] = by_id_.try_emplace(id, int(samples_.size()));
  if (fresh) samples_.push_back({id, {}});
  samples_[size_t(it->second)].blocks.push_back({source, 0, 0, 0});
  // Clears the current sample, so that no later row can be counted into this block, whose rows
  // stay 0.
  current_ = -1;
  last_source_ = source;
}

InputsRead index_inputs(std::span<const std::string> paths,
                        const ReadOptions& options,
                        const std::atomic<bool>* cancel) {
  InputsRead result;
  Inputs inputs;
  // The index writes straight into inputs.samples, so inputs may be moved into the result only
  // after the last row has been added.
  SampleIndex index(inputs.samples);
  auto cancelled = [&] {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  for (const std::string& path : paths) {
    if (cancelled()) return {};
    std::string error;
    std::optional<CsvReader> reader = CsvReader::open(path, &error);
    if (!reader) {
      result.error = error;
      result.file_error = true;
      return result;
    }
    InputFile file;
    file.path = path;
    file.stem = std::filesystem::path(path).stem().string();
    const std::optional<std::string> first = reader->first_line();
    // Asked before the test for an empty file, since a failed read would otherwise be reported as
    // an empty file.
    if (reader->error()) {
      result.error = *reader->error();
      result.file_error = true;
      return result;
    }
    if (!first) {
      result.error = path + ": the file is empty";
      return result;
    }
    const char delimiter = guess_delimiter(*first);
    const std::vector<std::string> cells = split_line(*first, delimiter);
    HeaderRead header = read_header(cells, delimiter, options, path);
    const int number = int(inputs.files.size());
    if (!header.known) {
      reader->set_delimiter(delimiter);
      CsvRecord record;
      // Stays 0 when there is no second record. A lone line of words therefore never matches its
      // own cell count and is taken as a classic data file, not as a bad header.
      std::size_t second = 0;
      if (reader->next(record) && reader->next(record)) {
        second = record.fields.size();
      }
      if (looks_like_header(cells) && second == cells.size()) {
        std::string names;
        for (const std::string& cell : cells) {
          names += (names.empty() ? "'" : ", '") + trimmed(cell) + "'";
        }
        result.error = path + ": no known column in the header (" + names +
                       "); see kolafit fit --help for the column names";
        return result;
      }
      file.format = InputFile::Format::kDataFile;
      inputs.files.push_back(std::move(file));
      index.add_whole(number, inputs.files.back().stem);
      continue;
    }
    if (!header.layout) {
      result.error = header.error;
      return result;
    }
    file.layout = std::move(*header.layout);
    for (std::string& note : file.layout.notes) {
      inputs.notes.push_back(std::move(note));
    }
    file.layout.notes.clear();
    inputs.files.push_back(std::move(file));
    // This reference holds until the next file is pushed, which happens only after this file's
    // rows are done.
    const InputFile& f = inputs.files.back();
    reader->set_delimiter(delimiter);
    CsvRecord record;
    (void)reader->next(record);  // the header
    long count = 0;
    while (reader->next(record)) {
      // Looks at the cancel flag once in 4096 records, blank ones included, so a long file can be
      // stopped without a check on every row.
      if ((++count & 4095) == 0 && cancelled()) return {};
      if (blank_record(record)) continue;
      index.add_row(number, id_of(f, record), record.offset, record.line);
    }
    if (reader->error()) {
      result.error = *reader->error();
      result.file_error = true;
      return result;
    }
  }
  result.inputs = std::move(inputs);
  return result;
}

Sample load_sample(const Inputs& inputs, const SampleEntry& entry,
                   const ReadOptions& options) {
  Sample sample;
  sample.id = entry.id;
  for (const Block& block : entry.blocks) {
    if (sample.error) break;
    const InputFile& file = inputs.files[size_t(block.file)];
    if (file.format == InputFile::Format::kDataFile) {
      Sample whole = read_data_file(file.path, entry.id, options);
      if (whole.error) {
        sample.error = whole.error;
        sample.file_error = whole.file_error;
        break;
      }
      if (!whole.kd.empty()) {
        // A sample may draw on several files, but its K/D points must be of one kind. The first
        // file with such points sets it, and a different one later is an error.
        if (sample.kd_kind && sample.kd_kind != whole.kd_kind) {
          sample.error = file.path + ": " +
                         std::string(kd_kind_label(*whole.kd_kind)) +
                         " data in a sample with " +
                         std::string(kd_kind_label(*sample.kd_kind)) + " data";
          break;
        }
        sample.kd_kind = whole.kd_kind;
      }
      sample.retention.insert(sample.retention.end(), whole.retention.begin(),
                              whole.retention.end());
      sample.kd.insert(sample.kd.end(), whole.kd.begin(), whole.kd.end());
      sample.records_beyond = sample.records_beyond || whole.records_beyond;
      continue;
    }
    std::string error;
    std::optional<CsvReader> reader = CsvReader::open(file.path, &error);
    if (!reader) {
      sample.error = error;
      sample.file_error = true;
      break;
    }
    reader->set_delimiter(file.layout.delimiter);
    reader->seek(block.offset, block.line);
    CsvRecord record;
    // Counts as the first pass did: blank records do not advance `taken`, so a block of 2 rows
    // with an empty line between them reads three records. An error from a row also ends the loop.
    for (long taken = 0; taken < block.rows && !sample.error;) {
      if (!reader->next(record)) {
        sample.error = reader->error().value_or(
            file.path + ": the file changed while it was read");
        sample.file_error = true;
        break;
      }
      if (blank_record(record)) continue;
      ++taken;
      // A different id at this place means the offsets no longer fit the file, and going on would
      // mix in another sample's rows.
      if (id_of(file, record) != entry.id) {
        sample.error = file.path + ": the file changed while it was read";
        break;
      }
      add_row(file.layout, record, file.path, sample);
    }
  }
  return sample;
}

}  // namespace batch
