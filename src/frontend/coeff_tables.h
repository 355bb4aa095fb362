// The coefficient table dialogues of items [13], [14] and [15]: each shows
// the seven columns numbered 1 to 7 and changes at most one entry per call.
#ifndef KOLA_FRONTEND_COEFF_TABLES_H_
#define KOLA_FRONTEND_COEFF_TABLES_H_

#include <optional>
#include <string_view>

#include "models/parameter_set.h"
#include "textio/channels.h"

namespace frontend {

// Changes at most one of NAME 8-14 (the first five characters typed). A
// blank name, column 0 or an empty line changes nothing; a name holding a
// carriage return is asked for again.
void EDITNAMES(textio::Console& console, models::ParameterSet& params);

// Changes at most one of VALUE 8-14. The value is stored as soon as it
// decodes and the dialogue is left only with a value that passes its
// column's rule and fits the control file; the n rule for MTYPE 1 to 4 is
// tested only when n itself (column 4) is changed.
void EDITVALUES(textio::Console& console, models::ParameterSet& params,
                int MTYPE);

// Changes at most one of INDEX 1-7 to 0 or 1. A blank answer changes nothing.
void EDITFLAGS(textio::Console& console, models::ParameterSet& params);

// Each throws textio::FatalInput (exit code 1) when the keyboard input ends.

// The free-form message (eight blanks first, as the dialogues write it) for a
// real that the control file's F10.5 field cannot hold, or nullopt when it
// fits. Shared by the estimates and the weight W1.
std::optional<std::string_view> real_refusal(double value);

}  // namespace frontend

#endif  // KOLA_FRONTEND_COEFF_TABLES_H_
