// The run settings are the classic files' (see classic/run_settings.h); the
// front end edits them under this name.
#ifndef KOLA_FRONTEND_RUN_SETTINGS_H_
#define KOLA_FRONTEND_RUN_SETTINGS_H_

#include "classic/run_settings.h"

namespace frontend {
using classic::RunSettings;
}  // namespace frontend

#endif  // KOLA_FRONTEND_RUN_SETTINGS_H_
