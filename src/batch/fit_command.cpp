/*
 * Carries one fit request from input files to finished outputs. The inputs are indexed and every
 * output is set up first; then the samples are fitted in chunks, and each chunk is written out
 * before the next one starts. Tasks load, fit and render a sample into its own slot of `done`, and
 * the slots are then read in input order, so rows, CSV and JSON follow the input whichever task
 * ends first. A slot with empty `outcomes` stands for a cancelled sample and ends the output
 * there. Failures to write do not stop the fits: the first is kept and reported at the end.
 */
#include "batch/fit_command.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>

#include "batch/file_names.h"
#include "batch/fit.h"
#include "batch/inputs.h"
#include "batch/json_output.h"
#include "batch/progress.h"
#include "batch/property_table_csv.h"
#include "batch/report_output.h"
#include "batch/summary_csv.h"
#include "batch/summary_table.h"
#include "batch/whole_file.h"
#include "estimation/parallel.h"
#include "figures/figures.h"
#include "figures/overview.h"
#include "figures/output.h"
#include "plot/text.h"

namespace batch {
namespace {

// Ids longer than this do not widen the table's id column any further.
constexpr std::size_t kWidestId = 24;

// One sample's outputs, rendered where it was fitted: with several models,
// their rows one after another.
struct Rendered {
  std::vector<SampleOutcome> outcomes;  // one per fit; empty: cancelled
  // Counted per fit, so that the summary can tell converged fits from those stopped at MAXIT.
  int converged = 0;
  std::string csv_row, json, table_row;
  // Reports and property tables: the file name's suffix, the text.
  std::vector<std::pair<std::string, std::string>> reports, property_tables;
  std::vector<std::string> messages;  // for standard error: the reasons
  std::vector<figures::SampleFigure> figures;  // --plot, drawn when written
  // Filled by the drawing tasks and passed on by run_fit in input order, so that the error kept
  // does not depend on timing.
  std::vector<std::string> plot_errors;
  std::optional<plot::Panel> cell;  // --overview
};

// A null flag means nothing can cancel the run. Relaxed order is enough: the flag is only polled,
// and no other data is read on the strength of it.
bool is_set(const std::atomic<bool>* flag) {
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

void say(std::FILE* err, const std::string& text) {
  std::fputs(("kolafit: " + printable(text) + "\n").c_str(), err);
  std::fflush(err);
}

// Returns nullopt when the folder can be used, else the message. A folder that is already there is
// no error to create_directories; the second check catches a path that exists but is something
// else.
std::optional<std::string> make_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot create folder " + folder + ": " + error.message();
  if (!std::filesystem::is_directory(folder, error)) {
    return "cannot write into " + folder + ": not a folder";
  }
  return std::nullopt;
}

// An output that would take the place of an input, or of another output.
std::optional<std::string> clashing_output(const FitRequest& request) {
  // Points into the request instead of copying, so that one loop can go through the outputs and
  // still name the flag in its message.
  struct Named {
    const char* flag;
    const std::optional<std::string>* path;
  };
  const Named outputs[] = {{"--csv", &request.csv},
                           {"--json", &request.json},
                           {"--overview", &request.overview}};
  std::error_code error;
  for (const Named& out : outputs) {
    if (!*out.path) continue;
    for (const std::string& input : request.files) {
      // Compares the files themselves, not their spelling: ./a.csv and a.csv match. With an error
      // code the call gives false when it fails, as for an output that does not exist yet, and
      // that counts as no clash.
      if (std::filesystem::equivalent(**out.path, input, error)) {
        return std::string(out.flag) + " " + **out.path +
               " is an input file; it is left as it is";
      }
    }
  }
  // Starting j at i + 1 takes each pair once. The text is compared first because two outputs that
  // do not exist yet cannot be found equivalent, though --csv x --json x plainly name one file.
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      const std::optional<std::string>& a = *outputs[i].path;
      const std::optional<std::string>& b = *outputs[j].path;
      if (a && b && (*a == *b || std::filesystem::equivalent(*a, *b, error))) {
        return std::string(outputs[i].flag) + " and " + outputs[j].flag +
               " name one file, " + *a;
      }
    }
  }
  return std::nullopt;
}

// The model a fit was made with (for --best, whose fit is any of them).
std::size_t model_index(std::span<const FitSettings> models,
                        const SampleFit& fit) {
  // Matches by label, so the fit's model_label must come from model_name too. Without a match the
  // first model stands in, which needs `models` not to be empty.
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (model_name(models[i]) == fit.model_label) return i;
  }
  return 0;
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// The fits of one sample, in the models' order.
Rendered render(const std::vector<SampleFit>& fits,
                std::span<const FitSettings> models, const FitRequest& request,
                bool first, std::size_t id_width, std::size_t model_width) {
  Rendered r;
  // One cancelled fit discards the whole sample, so that no output shows just some of its models.
  // The empty result is what run_fit takes as the sign to stop.
  for (const SampleFit& fit : fits) {
    if (fit.outcome == SampleOutcome::kCancelled) return Rendered{};
  }
  // --best leaves a single fit, but the model that won can differ from sample to sample, so its
  // files and messages still carry the model's name.
  const bool several = fits.size() > 1 || request.best;
  for (std::size_t i = 0; i < fits.size(); ++i) {
    const SampleFit& fit = fits[i];
    // --best keeps one fit, of whichever model.
    const FitSettings& settings =
        models[request.best ? model_index(models, fit) : i];
    r.outcomes.push_back(fit.outcome);
    r.converged += fit.analysis && fit.analysis->converged ? 1 : 0;
    r.table_row += table_row(fit, id_width, model_width);
    if (request.csv) r.csv_row += summary_row(fit, settings);
    // True for one entry of the whole JSON: fit 0 of sample 0. The second model of that sample
    // already gets false.
    if (request.json) r.json += sample_json(fit, settings, first && i == 0);
    // Files of several models are told apart by the model's name.
    const std::string suffix =
        several ? "." + std::string(model_name(settings)) : std::string();
    // The classic report is the classic types' alone.
    if (request.report_dir && settings.model.empty()) {
      // An empty report means there is none for this fit, and no file is made.
      std::string report = sample_report(fit);
      if (!report.empty()) r.reports.emplace_back(suffix, std::move(report));
    }
    if (request.table_dir && fit.outcome == SampleOutcome::kFitted &&
        fit.analysis && fit.analysis->table) {
      r.property_tables.emplace_back(suffix,
                                     property_table_csv(*fit.analysis->table));
    }
    if (fit.outcome != SampleOutcome::kFitted) {
      r.messages.push_back(
          fit.id + ": " +
          (several ? std::string(model_name(settings)) + ": " : std::string()) +
          std::string(outcome_name(fit.outcome)) + ": " + fit.reason);
    }
  }
  // The figures: one model's as always; several models' curves together.
  // The overview cell: of the first classic fit.
  const SampleFit* drawn = nullptr;
  // The test is for an analysis and an empty model name, not for kFitted; the loop ends at the
  // first match. `drawn` stays null when only named models have an analysis.
  for (std::size_t i = 0; i < fits.size() && drawn == nullptr; ++i) {
    if (fits[i].analysis && fits[i].analysis->model.empty()) drawn = &fits[i];
  }
  const bool classic_alone = fits.size() == 1 && drawn != nullptr;
  if (request.plot_dir && classic_alone) {
    // The property table is kolafit's own: it asks for no curves.
    r.figures = figures::sample_figures(*drawn->analysis, drawn->id, "",
                                        figures::TableCurves::kIgnored);
  } else if (request.plot_dir) {
    std::vector<std::string> names;
    for (const SampleFit& fit : fits) names.push_back(fit.model_label);
    std::vector<figures::ModelFit> shown;
    // A fit without an analysis keeps its place with a null pointer, so entries and fits stay in
    // step. The pointers lead into `fits`, which outlives the drawing call.
    for (std::size_t i = 0; i < fits.size(); ++i) {
      shown.push_back({names[i], fits[i].analysis ? &*fits[i].analysis : nullptr});
    }
    r.figures = figures::model_figures(shown, fits.front().id);
  }
  if (request.overview) {
    // Each sample gets exactly one cell, however many models were fitted: the classic curve, else
    // a note that only a named model has an analysis, else the first fit's reason.
    const SampleFit& fit = fits.front();
    r.cell = drawn != nullptr ? figures::overview_cell(*drawn->analysis, fit.id)
             : fit.analysis && !fit.analysis->model.empty()
                 ? figures::skipped_cell(fit.id, "no classic model fitted")
                 : figures::skipped_cell(fit.id, fit.reason);
  }
  return r;
}

// The overview's heading: the model and the input files.
std::string overview_title(const FitRequest& request) {
  std::string title;
  if (request.models.empty()) {
    title = std::string(model_name(request.fit));
  } else {
    for (const FitSettings& m : request.models) {
      if (!title.empty()) title += ",";
      title += std::string(model_name(m));
    }
  }
  title += ":";
  for (const std::string& file : request.files) {
    title += " " + std::filesystem::path(file).filename().string();
  }
  constexpr std::size_t kLongest = 120;
  // Cut before escape_markup, since a cut afterwards could fall inside an escape. A title of 150
  // bytes becomes 123: the first 120 and the dots.
  if (title.size() > kLongest) title = title.substr(0, kLongest) + "...";
  return plot::escape_markup(title);
}

// Draws and writes the figures of the samples done in a chunk (up to the
// first one cancelled) on the pool; each sample's errors stay with it.
void write_figures(std::vector<Rendered>& done, int count, long start,
                   const FitRequest& request,
                   const std::vector<std::string>& names,
                   estimation::ThreadPool& pool) {
  // Samples after the first cancelled one get no rows, so they must get no figure files either.
  // With slot 5 of 16 empty, `accepted` is 5 and slots 0 to 4 are drawn.
  int accepted = 0;
  while (accepted < count && !done[size_t(accepted)].outcomes.empty()) {
    ++accepted;
  }
  auto task = [&](int i) {
    Rendered& r = done[size_t(i)];
    // Figures exist only when --plot was given, so past this line plot_dir and the sample's entry
    // in `names` can be relied on.
    if (r.figures.empty()) return;
    figures::Written w =
        figures::write_figures(r.figures, *request.plot_dir,
                               names[size_t(start + i)], request.plot_formats);
    r.plot_errors = std::move(w.errors);
    // Frees the drawing data as soon as its files are written, not when the whole chunk has been
    // output.
    r.figures.clear();
  };
  pool.for_each(accepted, task);
}

std::string plural(long count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) +
         (count == 1 ? "" : "s");
}

}  // namespace

int run_fit(const FitRequest& request, const Streams& streams) {
  InputsRead read = index_inputs(request.files, request.read, streams.cancel);
  // No inputs and no message means that reading was cancelled; with a message, the input itself
  // was at fault.
  if (!read.inputs) {
    if (read.error.empty()) return kExitInterrupted;
    say(streams.err, read.error);
    return kExitUsage;
  }
  const Inputs& inputs = *read.inputs;
  for (const std::string& note : inputs.notes) say(streams.err, note);

  // Every output is set up before the first fit.
  if (std::optional<std::string> error = clashing_output(request)) {
    say(streams.err, *error);
    return kExitUsage;
  }
  // Made after the clash check, so that a request refused there leaves no new folders behind.
  for (const std::optional<std::string>& folder :
       {request.report_dir, request.table_dir, request.plot_dir}) {
    if (!folder) continue;
    if (std::optional<std::string> error = make_folder(*folder)) {
      say(streams.err, *error);
      return kExitUsage;
    }
  }
  // Each stays empty unless its output was asked for; the tests on csv, json and overview below
  // rest on that.
  std::optional<WholeFile> csv, json, overview;
  if (request.csv) csv.emplace(*request.csv);
  if (request.json) json.emplace(*request.json);
  if (request.overview) overview.emplace(*request.overview);
  for (const std::optional<WholeFile>* file : {&csv, &json, &overview}) {
    if (*file && (*file)->error()) {
      say(streams.err, *(*file)->error());
      return kExitUsage;
    }
  }

  const long total = long(inputs.samples.size());
  // Named here in input order, before any fit, so that a file's name does not depend on which task
  // ends first. A sample's report, table and figures share one name. Stays empty when no folder
  // was asked for.
  std::vector<std::string> names;
  if (request.report_dir || request.table_dir || request.plot_dir) {
    FileNamer namer;
    names.reserve(size_t(total));
    for (const SampleEntry& s : inputs.samples) names.push_back(namer.name(s.id));
  }
  std::size_t id_width = 2;
  for (const SampleEntry& s : inputs.samples) {
    // Ids of 5 and 40 characters give a width of 24; ids of one character give the minimum of 2.
    id_width = std::max(id_width, std::min(s.id.size(), kWidestId));
  }

  // Never empty from here on: without --model it holds request.fit alone. models.front() and the
  // index 0 of model_index depend on it.
  std::vector<FitSettings> models = request.models;
  if (models.empty()) models.push_back(request.fit);
  for (FitSettings& m : models) {
    // The property table is computed only when JSON, reports or table files will use it.
    m.property_table = request.json || request.report_dir || request.table_dir;
  }
  if (request.report_dir) {
    // The classic report has no place for a named model's coefficients.
    std::string named;
    for (const FitSettings& m : models) {
      if (m.model.empty()) continue;
      named += (named.empty() ? "" : ", ") + m.model;
    }
    if (!named.empty()) {
      say(streams.err, "--report: no classic report for " + named +
                           "; their results are in the CSV, JSON and tables");
    }
  }
  const FitSettings& settings = models.front();
  std::size_t model_width = 0;
  if (!request.models.empty()) {
    for (const FitSettings& m : models) {
      model_width = std::max(model_width, model_name(m).size());
    }
  }
  const int jobs = std::max(1, request.jobs);
  estimation::ThreadPool pool(jobs);
  // Sixteen samples per job keep the pool busy, while the chunk bounds how many rendered samples
  // are held in memory. With 4 jobs, 100 samples go as 64 and then 36.
  const long chunk = std::max(16L, 16L * jobs);
  // One slot per sample of a chunk, reused by the next. Tasks write to different slots and so need
  // no lock.
  std::vector<Rendered> done(size_t(std::min(chunk, std::max(total, 1L))));

  std::vector<plot::Panel> cells;  // of the overview, in input order
  // `written` counts samples; the other four count fits. Ten samples with three models give 10
  // written and 30 outcomes.
  long fitted = 0, converged = 0, skipped = 0, abandoned = 0, written = 0;
  long fits = 0;
  bool interrupted = false;
  std::optional<std::string> write_error;
  // Keeps the first error only; later ones are dropped, as they often follow from the same cause.
  auto keep = [&](const std::optional<std::string>& error) {
    if (error && !write_error) write_error = error;
  };
  {
    // The block ends the bar's life before the final error line is printed to the same stream.
    ProgressBar bar(streams.err, total, request.progress);
    bar.write_out(streams.out, table_header(id_width, model_width));
    if (csv) csv->write(summary_header());
    if (json) {
      // A single named model lists itself too: the classic keys say MTYPE.
      json->write(request.models.empty() && settings.model.empty()
                      ? json_head(settings, request.read, request.files)
                      : json_head(settings, models, request.best, request.read,
                                  request.files));
    }

    for (long start = 0; start < total && !interrupted; start += chunk) {
      const int count = int(std::min(chunk, total - start));
      // One sample alone runs its starts on the pool instead.
      estimation::Executor* starts_on = count == 1 ? &pool : nullptr;
      // A sample whose fit threw still gets its rows, with the reason; the
      // message alone if even that cannot be made.
      auto keep_row = [&](Rendered& out, long index, std::string_view what) {
        const std::string& id = inputs.samples[size_t(index)].id;
        // Works in two steps: a bare message first, then full rows. render returns before `out` is
        // assigned, so if it throws, `out` still holds the message and the outcome, and the sample
        // is not taken for a cancelled one.
        out = Rendered{};
        out.outcomes.push_back(SampleOutcome::kSkipped);
        out.messages.push_back(id + ": skipped: the fit failed: " +
                               std::string(what));
        try {
          std::vector<SampleFit> failed;
          // As many rows as a fitted sample would have: one under --best, else one per model.
          const std::size_t rows = request.best ? 1 : models.size();
          for (std::size_t m = 0; m < rows; ++m) {
            failed.push_back(failed_fit(id, what));
            // failed_fit is not told the model, and render needs the label to find the settings
            // under --best.
            failed.back().model_label = std::string(model_name(models[m]));
          }
          out = render(failed, models, request, index == 0, id_width,
                       model_width);
        } catch (...) {
        }
      };
      auto task = [&](int i) {
        Rendered& out = done[size_t(i)];
        out = Rendered{};
        // Leaves `outcomes` empty, the mark of a cancelled sample, and does not advance the bar.
        if (is_set(streams.cancel)) return;
        try {
          const SampleEntry& entry = inputs.samples[size_t(start + i)];
          analysis::Options options;
          options.cancel = streams.cancel;
          options.executor = starts_on;
          std::vector<SampleFit> fits = fit_sample_models(
              load_sample(inputs, entry, request.read), models, options);
          if (request.best) {
            SampleFit best = best_fit(std::move(fits));
            // A vector that was moved from has no specified content, so it is cleared before the
            // winner goes in.
            fits.clear();
            fits.push_back(std::move(best));
          }
          out = render(fits, models, request, start + i == 0, id_width,
                       model_width);
        } catch (const std::exception& failure) {
          keep_row(out, start + i, failure.what());
        } catch (...) {
          keep_row(out, start + i, "an unknown error");
        }
        bar.add_done(1);
      };
      // The lone sample runs on the calling thread, because a pool must not serve as executor for
      // a task it is running itself. This also happens in a last chunk of one: 65 samples with 4
      // jobs go as 64 and 1.
      if (starts_on != nullptr) {
        task(0);
      } else {
        pool.for_each(count, task);
      }
      // Waits for the chunk's fits, since drawing uses the same pool and needs to know where the
      // first cancelled slot is.
      if (request.plot_dir) {
        write_figures(done, count, start, request, names, pool);
      }

      std::string rows;
      for (int i = 0; i < count; ++i) {
        Rendered& r = done[size_t(i)];
        // Later slots are left out even if they were fitted, so the outputs hold an unbroken run
        // of samples from the start of the input.
        if (r.outcomes.empty()) {
          interrupted = true;
          break;
        }
        ++written;
        for (SampleOutcome outcome : r.outcomes) {
          ++fits;
          switch (outcome) {
            case SampleOutcome::kFitted:
              ++fitted;
              break;
            case SampleOutcome::kSkipped:
              ++skipped;
              break;
            case SampleOutcome::kAbandoned:
              ++abandoned;
              break;
            // Does not occur here, as render returns an empty result for a cancelled fit; listed
            // so that the switch covers the enum.
            case SampleOutcome::kCancelled:
              break;
          }
        }
        converged += r.converged;
        rows += r.table_row;
        // Goes through the bar and not through say, because both write to the same stream.
        for (const std::string& message : r.messages) {
          bar.message("kolafit: " + printable(message));
        }
        if (csv) csv->write(r.csv_row);
        if (json) json->write(r.json);
        // The conditional yields a temporary string whose life the reference extends. It is empty
        // only when no folder was asked for, and then there are no files to name.
        const std::string& name = names.empty() ? std::string() : names[size_t(start + i)];
        for (const auto& [suffix, text] : r.reports) {
          keep(write_whole_file(
              in_folder(*request.report_dir, name + suffix + ".out"), text));
        }
        for (const auto& [suffix, text] : r.property_tables) {
          keep(write_whole_file(
              in_folder(*request.table_dir, name + suffix + ".csv"), text));
        }
        for (const std::string& error : r.plot_errors) keep(error);
        if (r.cell) cells.push_back(std::move(*r.cell));
        // Releases the sample's texts now instead of holding them until the slot is used again.
        r = Rendered{};
      }
      bar.write_out(streams.out, rows);
    }
    // Written after an interruption too, so that the JSON is closed before it is committed.
    if (json) json->write(json_tail(interrupted));
    if (csv) keep(csv->commit());
    if (json) keep(json->commit());
    // Without a single cell, as when the first sample was cancelled, no overview is drawn or
    // committed.
    if (overview && !cells.empty()) {
      const plot::Output pdf = plot::render_pdf(
          figures::overview(std::move(cells), overview_title(request)));
      if (pdf.error) {
        keep("cannot draw " + overview->path() + ": " + *pdf.error);
      } else {
        overview->write(pdf.bytes);
        keep(overview->commit());
      }
    }

    // The number of fits appears only when it differs from the samples: "10 samples, 30 fits: 27
    // fitted (25 converged, 2 stopped at MAXIT), 2 skipped, 1 abandoned".
    std::string summary =
        plural(written, "sample") +
        (fits != written ? ", " + plural(fits, "fit") : std::string()) + ": " +
        std::to_string(fitted) +
        " fitted (" + std::to_string(converged) + " converged, " +
        std::to_string(fitted - converged) + " stopped at MAXIT), " +
        std::to_string(skipped) + " skipped, " + std::to_string(abandoned) +
        " abandoned";
    if (interrupted) {
      summary += "; interrupted, " + std::to_string(total - written) +
                 " of " + plural(total, "sample") + " not done";
    }
    bar.write_out(streams.out, summary + "\n");
  }
  // The order sets which exit code wins: a failed write over an interruption, and that over
  // samples not fitted.
  if (write_error) {
    say(streams.err, *write_error);
    return kExitUsage;
  }
  if (interrupted) return kExitInterrupted;
  return skipped + abandoned > 0 ? kExitNotAll : kExitFitted;
}

}  // namespace batch
