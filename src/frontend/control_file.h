// The control file is the classic files' (see classic/control_file.h); the
// front end reads and writes it under these names.
#ifndef KOLA_FRONTEND_CONTROL_FILE_H_
#define KOLA_FRONTEND_CONTROL_FILE_H_

#include "classic/control_file.h"
#include "frontend/run_settings.h"

namespace frontend {
using classic::control_file_refusal;
using classic::create_control_file;
using classic::integer_fits_i5;
using classic::integer_fits_line6;
using classic::kControlFileName;
using classic::READCTL;
using classic::real_fits_control_file;
using classic::WRITECTL;
}  // namespace frontend

#endif  // KOLA_FRONTEND_CONTROL_FILE_H_
