// kolafit run: its options and help text.
#include <memory>
#include <string>
#include <vector>

#include "kolafit_cli.h"

namespace kolafit {

void add_run_command(CLI::App& app, Command& command) {
  CLI::App* run = app.add_subcommand("run", "run KOLA.CTL (not yet)");
  (void)run;
  (void)command;
}

}  // namespace kolafit
