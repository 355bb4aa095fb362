// CHECKFILE: the existence test of the data, output and plot file names.
#ifndef KOLA_FRONTEND_CHECKFILE_H_
#define KOLA_FRONTEND_CHECKFILE_H_

#include <string>
#include <string_view>

#include "textio/channels.h"

namespace frontend {

// Whether a file of that name (leading and trailing blanks and tabs removed,
// and only up to a NUL, as the system opens it) exists in the working
// folder. A blank name does not; device names (PRN, CON, NUL, AUX,
// COM1-COM9, LPT1-LPT9, any case) do.
bool file_exists(std::string_view name);

// file_exists for a name a run writes: a symbolic link is taken too, even
// one that leads nowhere, since the run never writes through it.
bool output_name_taken(std::string_view name);

// kind 1 observed data file, 2 output file, 3 retention plot file,
// 4 conductivity/diffusivity plot file. May replace `name` (12 characters).
// Kind 1 tests file_exists, kinds 2 to 4 output_name_taken.
void CHECKFILE(textio::Console& console, std::string& name, int kind);

}  // namespace frontend

#endif  // KOLA_FRONTEND_CHECKFILE_H_
