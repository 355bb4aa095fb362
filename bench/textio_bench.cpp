// The text layer on a large data file: rendering the rows of the observed and
// fitted table, and reading the X, Y, W records of an observed data file.
// The data are synthetic, made here: a van Genuchten-Mualem soil of 4999
// retention and 4999 K(h) points with a separator record between them (the
// shape of the largest data file the program takes), written as
// "1.000000e-01 0.429999 1.0" records with CR LF line ends.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "benchmark/benchmark.h"
#include "textio/channels.h"
#include "textio/files.h"
#include "textio/layout.h"
#include "textio/reading.h"
#include "textio/report.h"

namespace {

constexpr int kPoints = 4999;  // per curve; with the separator 9999 records

// The rows of the observed and calculated table: a retention row and a
// log-K(h) row (METHOD 4), as the report writes them.
constexpr textio::Layout kRetentionRow{"(4X,I3,E14.4,4F10.4)"};
constexpr textio::Layout kKdRowHeadLog{"(4X,I3,E13.4,F8.4,3F10.4,E12.4)"};

double effective_saturation(double h) {
  const double n = 1.6;
  const double m = 1.0 - 1.0 / n;
  return std::pow(1.0 + std::pow(0.02 * h, n), -m);
}

double head(int i) { return std::pow(10.0, -1.0 + 5.2 * i / (kPoints - 1)); }

// A deterministic wobble in place of measurement noise.
double wobble(int i) { return 0.005 * std::sin(0.7 * i); }

struct Row {
  int number;
  double x, log_x, y, fit, deviation, power;
};

std::vector<Row> retention_rows() {
  std::vector<Row> rows;
  for (int i = 0; i < kPoints; ++i) {
    const double h = head(i);
    const double fit = 0.06 + 0.37 * effective_saturation(h);
    const double y = fit + wobble(i);
    rows.push_back({i + 1, h, std::log10(h), y, fit, y - fit, 0.0});
  }
  return rows;
}

std::vector<Row> conductivity_rows() {
  std::vector<Row> rows;
  for (int i = 0; i < kPoints; ++i) {
    const double h = std::pow(10.0, -1.0 + 5.0 * i / (kPoints - 1));
    const double se = effective_saturation(h);
    const double m = 1.0 - 1.0 / 1.6;
    const double b = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m);
    const double fit = std::log10(50.0) + 0.5 * std::log10(se) +
                       2.0 * std::log10(std::max(b, 1e-300));
    const double y = fit + 20.0 * wobble(i);
    rows.push_back({i + kPoints + 1, h, std::log10(h), y, fit, y - fit,
                    std::pow(10.0, std::min(y, 30.0))});
  }
  return rows;
}

void append_number(std::string& out, double v, std::chars_format format,
                   int precision) {
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
  out.append(buffer, result.ptr);
}

// The observed data file of the rows above.
std::string data_file_text() {
  std::string text = "synthetic van Genuchten-Mualem soil\r\n";
  for (const Row& r : retention_rows()) {
    append_number(text, r.x, std::chars_format::scientific, 6);
    text += ' ';
    append_number(text, r.y, std::chars_format::fixed, 6);
    text += " 1.0\r\n";
  }
  text += "-1 0 0\r\n";
  for (const Row& r : conductivity_rows()) {
    append_number(text, r.x, std::chars_format::scientific, 6);
    text += ' ';
    append_number(text, r.power, std::chars_format::scientific, 6);
    text += " 1.0\r\n";
  }
  return text;
}

// One row, rendered and dropped; Arg 0 the retention row, 1 the K(h) row.
void BM_RenderReportRow(benchmark::State& state) {
  const bool kd = state.range(0) == 1;
  const std::vector<Row> rows = kd ? conductivity_rows() : retention_rows();
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& r = rows[i];
    i = i + 1 == rows.size() ? 0 : i + 1;
    textio::Rendered out =
        kd ? textio::render(kKdRowHeadLog, r.number, r.x, r.log_x, r.y, r.fit,
                            r.deviation, r.power)
           : textio::render(kRetentionRow, r.number, r.x, r.log_x, r.y, r.fit,
                            r.deviation);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderReportRow)->Arg(0)->Arg(1)->ArgName("kd");

// The same rows rendered into storage kept across rows, as a report writes
// them.
void BM_RenderReportRowInto(benchmark::State& state) {
  const bool kd = state.range(0) == 1;
  const std::vector<Row> rows = kd ? conductivity_rows() : retention_rows();
  textio::Rendered out;
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& r = rows[i];
    i = i + 1 == rows.size() ? 0 : i + 1;
    if (kd) {
      textio::render_into(out, kKdRowHeadLog, r.number, r.x, r.log_x, r.y,
                          r.fit, r.deviation, r.power);
    } else {
      textio::render_into(out, kRetentionRow, r.number, r.x, r.log_x, r.y,
                          r.fit, r.deviation);
    }
    benchmark::DoNotOptimize(out.records.front().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderReportRowInto)->Arg(0)->Arg(1)->ArgName("kd");

// The rows of both tables through a report. Out of line, so that a profile
// can be limited to it.
[[gnu::noinline]] void write_table(textio::RecordSink& sink,
                                   const std::vector<Row>& retention,
                                   const std::vector<Row>& conductivity) {
  textio::Report report(sink);
  for (const Row& r : retention) {
    report.write(kRetentionRow, r.number, r.x, r.log_x, r.y, r.fit,
                 r.deviation);
  }
  for (const Row& r : conductivity) {
    report.write(kKdRowHeadLog, r.number, r.x, r.log_x, r.y, r.fit, r.deviation,
                 r.power);
  }
}

// The whole table, 4999 + 4999 rows, through the report to a sink: memory
// (Arg 0), or a disk file sink writing to /dev/null (Arg 1).
void BM_WriteReportRows(benchmark::State& state) {
  const std::vector<Row> retention = retention_rows();
  const std::vector<Row> conductivity = conductivity_rows();
  textio::MemorySink memory;
  textio::FileSink file("/dev/null");
  textio::RecordSink& sink =
      state.range(0) == 0 ? static_cast<textio::RecordSink&>(memory) : file;
  for (auto _ : state) {
    memory.clear();
    write_table(sink, retention, conductivity);
    benchmark::ClobberMemory();
  }
  if (file.error()) state.SkipWithError(file.error()->c_str());
  state.SetItemsProcessed(state.iterations() * 2 * kPoints);
}
BENCHMARK(BM_WriteReportRows)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("file")
    ->Unit(benchmark::kMicrosecond);

// Reads the title and every X, Y, W record free-form, as the run reads its
// observed data file.
template <class Lines>
[[gnu::noinline]] void read_records(Lines& lines, benchmark::State& state) {
  std::string title;
  const textio::ReadTarget title_target[1] = {textio::TextTarget{&title, 60}};
  if (textio::read_formatted(textio::Layout("(A60)"), lines, title_target) !=
      textio::kStatusOk) {
    state.SkipWithError("no title");
    return;
  }
  double x = 0.0, y = 0.0, w = 0.0;
  const textio::ReadTarget targets[3] = {&x, &y, &w};
  double sum = 0.0;
  int records = 0;
  while (textio::read_free(lines, targets) == textio::kStatusOk) {
    sum += x + y + w;
    ++records;
  }
  if (records != 2 * kPoints + 1) state.SkipWithError("records lost");
  benchmark::DoNotOptimize(sum);
}

// 9999 records from memory.
void BM_ReadDataRecords(benchmark::State& state) {
  const std::string text = data_file_text();
  for (auto _ : state) {
    textio::MemoryLines lines(text, "SYN.DAT");
    read_records(lines, state);
  }
  state.SetItemsProcessed(state.iterations() * (2 * kPoints + 1));
}
BENCHMARK(BM_ReadDataRecords)->Unit(benchmark::kMicrosecond);

// The same records from a disk file, through FileLines.
void BM_ReadDataFile(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "kola_bench_SYN.DAT";
  {
    std::ofstream out(path, std::ios::binary);
    out << data_file_text();
  }
  for (auto _ : state) {
    std::optional<textio::FileLines> lines =
        textio::FileLines::open(path.string());
    if (!lines) {
      state.SkipWithError("cannot open the data file");
      break;
    }
    read_records(*lines, state);
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  state.SetItemsProcessed(state.iterations() * (2 * kPoints + 1));
}
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMicrosecond);

}  // namespace
