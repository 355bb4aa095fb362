// Reads without a status: a read that fails stops the program with a
// run-time error report (the control file, KOLA.CTL).
#ifndef KOLA_TEXTIO_STRICT_READ_H_
#define KOLA_TEXTIO_STRICT_READ_H_

#include <span>
#include <string>
#include <string_view>

#include "textio/layout.h"
#include "textio/reading.h"

namespace textio {

// read_formatted, but any nonzero status throws FatalInput (kBadInput) whose
// message names the source, the line, the field and what was found, e.g.
// "kola: cannot read KOLA.CTL, line 6, field 3: found 'x1' where an integer
// belongs", or "kola: cannot read KOLA.CTL: it ended early at line 9".
void read_or_stop(const Layout& layout, LineSource& source,
                  std::span<const ReadTarget> targets);

// read_free, stopping in the same way.
void read_free_or_stop(LineSource& source, std::span<const ReadTarget> targets);

// The run-time error report of a failed read from `source_name`; `next_line`
// is the number of the line an ended input did not give.
std::string describe_read_fault(std::string_view source_name,
                                const ReadFault& fault,
                                std::span<const ReadTarget> targets,
                                long next_line);

}  // namespace textio

#endif  // KOLA_TEXTIO_STRICT_READ_H_
