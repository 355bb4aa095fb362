/*
 * Checks both tables first, then joins their rows by id in a SampleIndex, and last turns each
 * entry's rows into the points of one Sample. A row's position in its table serves as its byte
 * offset does for a file, so blocks lead straight back to the columns. Each row goes through
 * add_values, the function CSV rows also end in, so pairing and unpaired counts follow the same
 * rules.
 */
#include "batch/columns.h"

#include <cmath>
#include <utility>

#include "batch/csv_table.h"
#include "batch/inputs.h"

namespace batch {
namespace {

std::string where(const PointColumns& table, long row) {
  return table.name + ".iloc[" + std::to_string(row) + "]";
}

// Lengths that differ, or a value that is infinite: the message.
std::string refusal(const PointColumns& t) {
  // The ids set the row count; samples_of_columns indexes x, y and a present w by it without
  // further checks.
  const std::size_t rows = t.ids.size();
  auto length = [&](const std::vector<double>& v,
                    const std::string& name) -> std::string {
    if (v.size() == rows) return {};
    return t.name + ": column '" + name + "' has " + std::to_string(v.size()) +
           " values, the ids " + std::to_string(rows);
  };
  for (std::string why :
       {length(t.x, t.x_name), length(t.y, t.y_name),
        t.w.empty() ? std::string() : length(t.w, t.w_name)}) {
    if (!why.empty()) return why;
  }
  using Column = std::pair<const std::vector<double>*, const std::string*>;
  const Column columns[] = {
      {&t.x, &t.x_name}, {&t.y, &t.y_name}, {&t.w, &t.w_name}};
  // Rows before columns, so the message names the first row with an infinite value, and in that
  // row x before y before w. NaN passes, being an empty cell.
  for (std::size_t i = 0; i < rows; ++i) {
    for (const auto& [v, name] : columns) {
      if (v->empty() || !std::isinf((*v)[i])) continue;
      return unreadable_cell(where(t, long(i)), *name,
                             (*v)[i] > 0 ? "inf" : "-inf");
    }
  }
  return {};
}

// An absent weight column and a NaN both give nullopt, which add_values turns into weight 0.0.
std::optional<double> cell(const std::vector<double>& v, std::size_t i) {
  if (v.empty() || std::isnan(v[i])) return std::nullopt;
  return v[i];
}

}  // namespace

ColumnSamples samples_of_columns(const PointColumns& retention,
                                 const PointColumns& kd, KdKind kind) {
  ColumnSamples out;
  for (const PointColumns* t : {&retention, &kd}) {
    out.error = refusal(*t);
    if (!out.error.empty()) return out;
  }
  std::vector<SampleEntry> entries;
  SampleIndex index(entries);
  // Retention rows go in first, so an id found only in the K/D table comes after all retention
  // ids.
  for (std::size_t i = 0; i < retention.ids.size(); ++i) {
    index.add_row(0, retention.ids[i], std::int64_t(i), long(i));
  }
  for (std::size_t i = 0; i < kd.ids.size(); ++i) {
    index.add_row(1, kd.ids[i], std::int64_t(i), long(i));
  }
  // For kDofTheta this is kKofTheta, which has no effect: v.K stays empty and add_values takes the
  // D branch.
  const KdKind k_against =
      kind == KdKind::kKofH ? KdKind::kKofH : KdKind::kKofTheta;
  out.samples.reserve(entries.size());
  for (const SampleEntry& entry : entries) {
    Sample sample;
    sample.id = entry.id;
    for (const Block& block : entry.blocks) {
      const PointColumns& t = block.file == 0 ? retention : kd;
      for (long r = 0; r < block.rows; ++r) {
        const std::size_t i = std::size_t(block.offset + r);
        RowValues v;
        v.w = cell(t.w, i);
        if (block.file == 0) {
          v.h = cell(t.x, i);
          v.theta = cell(t.y, i);
        } else {
          (kind == KdKind::kKofH ? v.h : v.theta) = cell(t.x, i);
          (kind == KdKind::kDofTheta ? v.D : v.K) = cell(t.y, i);
        }
        add_values(v, k_against, where(t, long(i)), sample);
      }
    }
    out.samples.push_back(std::move(sample));
  }
  return out;
}

}  // namespace batch
