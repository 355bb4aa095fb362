// kolafit's subcommands on the command line: each adds its options to the
// program's CLI11 app and, once parsed, turns them into a request and runs
// it.
#ifndef KOLA_APP_KOLAFIT_CLI_H_
#define KOLA_APP_KOLAFIT_CLI_H_

#include <CLI/CLI.hpp>
#include <atomic>
#include <functional>

#include "batch/fit_command.h"

namespace kolafit {

// What the parsed subcommand does: returns the exit code.
using Command = std::function<int(const batch::Streams&)>;

// Adds "fit" and "run" to `app`; `command` is set when that subcommand is
// chosen and parsed. Values CLI11 cannot check itself are checked when the
// command runs (usage errors: exit code 2).
void add_fit_command(CLI::App& app, Command& command);
void add_run_command(CLI::App& app, Command& command);
// "serve": the local web page and its JSON API (serve_cli.cpp).
void add_serve_command(CLI::App& app, Command& command);

// The processors this process may run on (--jobs default).
int available_processors();

}  // namespace kolafit

#endif  // KOLA_APP_KOLAFIT_CLI_H_
