// kolafit fit: measured data in, one fit per sample out, as a summary
// table, CSV, JSON, classic reports and property tables.
#ifndef KOLA_BATCH_FIT_COMMAND_H_
#define KOLA_BATCH_FIT_COMMAND_H_

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch/csv_table.h"
#include "batch/fit_settings.h"
#include "plot/render.h"

namespace batch {

// Exit codes of kolafit.
inline constexpr int kExitFitted = 0;      // every sample fitted / folder ran
inline constexpr int kExitNotAll = 1;      // some skipped, abandoned, failed
inline constexpr int kExitUsage = 2;       // usage, input file, output error
inline constexpr int kExitInterrupted = 130;  // Ctrl-C

struct FitRequest {
  std::vector<std::string> files;
  ReadOptions read;
  FitSettings fit;
  // --model a,b,...: each sample fitted with each, in this order (`fit`
  // with its model); empty: `fit` alone.
  std::vector<FitSettings> models;
  bool best = false;  // --best aicc: the best model's row per sample
  std::optional<std::string> csv, json, report_dir, table_dir;
  // --plot: each sample's figures into the folder, named as its report, in
  // the formats listed; --overview: a PDF of small retention panels of
  // every sample, skipped and abandoned ones with their reason.
  std::optional<std::string> plot_dir;
  std::vector<plot::Format> plot_formats{plot::Format::kPng};
  std::optional<std::string> overview;
  int jobs = 1;
  bool progress = false;  // draw the progress bar on `err`
};

// Where the command writes, and what interrupts it.
struct Streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // Set by Ctrl-C: the samples in progress stop, the files are finished
  // with the samples done before them.
  const std::atomic<bool>* cancel = nullptr;
};

// Runs the command; returns the exit code. A file that cannot be opened,
// or whose header names no known column, and an output that cannot be
// created, stop it with kExitUsage before anything is written.
[[nodiscard]] int run_fit(const FitRequest& request, const Streams& streams);

}  // namespace batch

#endif  // KOLA_BATCH_FIT_COMMAND_H_
