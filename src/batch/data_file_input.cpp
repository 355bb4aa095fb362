/*
 * Turns a classic data file, or the same text from memory, into one sample with values in base
 * units. Both entry points end in read_lines; the disk entry passes its FileLines twice, as the
 * line source and as the file whose read error can be asked for afterwards. The whole input is
 * parsed first, then a malformed record or a read error ends the sample, and only then are values
 * converted and split into retention and K/D points.
 */
#include "batch/data_file_input.h"

#include <algorithm>

#include "classic/data_file.h"
#include "models/observations.h"
#include "textio/files.h"

namespace batch {
namespace {

Unit unit_of(const std::optional<Unit>& flag, Quantity quantity) {
  return flag ? *flag : base_unit(quantity);
}

// `file`: the disk file behind `lines`, whose read error ends the sample.
Sample read_lines(textio::LineSource& lines, const std::string& path,
                  std::string id, const ReadOptions& options,
                  const textio::FileLines* file);

}  // namespace

Sample read_data_file(const std::string& path, std::string id,
                      const ReadOptions& options) {
  std::string error;
  std::optional<textio::FileLines> lines =
      textio::FileLines::open(path, &error);
  if (!lines) {
    Sample sample;
    sample.id = std::move(id);
    sample.error = error;
    sample.file_error = true;
    return sample;
  }
  return read_lines(*lines, path, std::move(id), options, &*lines);
}

Sample read_data_lines(textio::LineSource& lines, std::string id,
                       const ReadOptions& options) {
  return read_lines(lines, std::string(lines.name()), std::move(id), options,
                    nullptr);
}

namespace {

Sample read_lines(textio::LineSource& lines, const std::string& path,
                  std::string id, const ReadOptions& options,
                  const textio::FileLines* file) {
  Sample sample;
  sample.id = std::move(id);
  models::ObservationSet obs;
  const classic::DataFileRead read = classic::read_observations(lines, obs);
  // Checked before the read error, so a bad record is named with its line even when the file also
  // failed.
  if (read.status == classic::DataFileRead::Status::kMalformed) {
    sample.error = path + " line " + std::to_string(read.line) +
                   ": not a record of numbers: " + read.text;
    return sample;
  }
  if (file != nullptr && file->error()) {
    sample.error = *file->error();
    sample.file_error = true;
    return sample;
  }
  sample.records_beyond = read.records_beyond;

  const Unit head = unit_of(options.head, Quantity::kHead);
  const Unit theta = unit_of(options.water_content, Quantity::kWaterContent);
  const KdKind kind = options.kd;
  // The X of a K/D record is a head for K(h) and a water content otherwise, so it shares the unit
  // of the matching retention column.
  const Unit x_unit = kind == KdKind::kKofH ? head : theta;
  const Unit y_unit =
      kind == KdKind::kDofTheta
          ? unit_of(options.diffusivity, Quantity::kDiffusivity)
          : unit_of(options.conductivity, Quantity::kConductivity);
  auto convert = [&](const Unit& unit, double value, int record,
                     double& out) {
    const std::optional<double> v = unit.to_base(value);
    if (!v) {
      sample.error = path + ": observation " + std::to_string(record) +
                     ": a value in " + unit.canonical + " that does not fit";
      return false;
    }
    out = *v;
    return true;
  };
  sample.retention.reserve(size_t(obs.NRET));
  sample.kd.reserve(size_t(obs.NOBS - obs.NRET));
  // With NRET 3 and NOBS 5, indexes 0 to 2 are retention points and 3 and 4 K/D points; messages
  // count from 1 across both.
  for (int i = 0; i < obs.NOBS; ++i) {
    analysis::Observation o{0.0, 0.0, obs.W[size_t(i)]};
    const bool retention = i < obs.NRET;
    if (!convert(retention ? head : x_unit, obs.X[size_t(i)], i + 1, o.x) ||
        !convert(retention ? theta : y_unit, obs.Y[size_t(i)], i + 1, o.y)) {
      // Points converted so far stay in the sample; fit_sample looks at the error before it uses
      // them.
      return sample;
    }
    (retention ? sample.retention : sample.kd).push_back(o);
  }
  if (!sample.kd.empty()) sample.kd_kind = kind;
  return sample;
}

}  // namespace
}  // namespace batch
