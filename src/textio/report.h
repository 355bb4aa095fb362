// The run report: every block goes to the primary unit IOUT and, when the
// report goes to both printer and file, to the printer (unit 7) as well.
#ifndef KOLA_TEXTIO_REPORT_H_
#define KOLA_TEXTIO_REPORT_H_

#include "textio/channels.h"
#include "textio/layout.h"

namespace textio {

class Report {
 public:
  // `also` is unit 7 when IOUT is 8, else null.
  explicit Report(RecordSink& primary, RecordSink* also = nullptr)
      : primary_(primary), also_(also) {}

  // A block: to IOUT, and to unit 7 when the report goes to both.
  void put(const Rendered& records) {
    primary_.put(records);
    if (also_ != nullptr) also_->put(records);
  }
  // Rendered into storage the report keeps: a report row allocates nothing.
  template <class... Args>
  void write(const Layout& layout, const Args&... args) {
    render_into(rendered_, layout, args...);
    put(rendered_);
  }

  // A line for IOUT alone (the abandon lines).
  void put_primary(const Rendered& records) { primary_.put(records); }
  template <class... Args>
  void write_primary(const Layout& layout, const Args&... args) {
    render_into(rendered_, layout, args...);
    primary_.put(rendered_);
  }

 private:
  RecordSink& primary_;
  RecordSink* also_;
  Rendered rendered_;
};

}  // namespace textio

#endif  // KOLA_TEXTIO_REPORT_H_
