// The units of the run report: 0 the console, 5 the observed data file's
// unit (later the retention plot file), 6 the conductivity/diffusivity plot
// file, 7 the report (printer or output file), 8 the output file when the
// report goes to both.
#ifndef KOLA_TEXTIO_UNITS_H_
#define KOLA_TEXTIO_UNITS_H_

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/channels.h"

namespace textio {

inline constexpr std::string_view kControlFileName = "KOLA.CTL";

class Units {
 public:
  // `arguments`: the program's command-line arguments (without the program
  // name), the file names of units written before they were connected.
  // `printer_command`: KOLA_PRINTER (see Printer). `console` must outlive
  // the units.
  Units(Console& console, std::vector<std::string> arguments,
        std::optional<std::string> printer_command = std::nullopt);
  ~Units();  // closes every unit; their errors are then lost
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  // Names an unconnected unit may not take: KOLA.CTL always, `names` (the
  // run's data, output and plot files), which replace those given before,
  // and every name connected since (the printer too, once it is). Called at
  // the start of each run. Names are compared by the file they reach (see
  // same_file).
  void set_refused_names(std::vector<std::string> names);

  // The channel of unit 0, 5, 6, 7 or 8; unit 0 is the console. The first
  // write to an unconnected unit connects it to a file: the next
  // command-line argument that no earlier such connection has used, or else
  // a name asked for on the console ("File name missing or blank - please
  // enter file name", then "UNIT 7? "), asked again while the answer is
  // empty or refused. That write throws FatalInput (kInputEnded) when the
  // keyboard input ends at the question.
  RecordSink& unit(int number);

  // Connects the unit to the file, created or written from its start (the
  // printer when the name is PRN, in any case). Whatever was connected is
  // closed first; its error, if any, is returned.
  std::optional<std::string> connect_file(int number, std::string_view name);
  std::optional<std::string> connect_printer(int number);
  std::optional<std::string> connect(int number,
                                     std::unique_ptr<ChannelSink> sink);

  bool connected(int number) const;
  // Closes the unit's file or device; returns its first error. An
  // unconnected unit closes without error.
  std::optional<std::string> close(int number);

 private:
  class Channel final : public RecordSink {
   public:
    void put(const Rendered& records) override;
    const std::optional<std::string>& error() const override;

    Units* owner = nullptr;
    int number = 0;
    std::unique_ptr<ChannelSink> sink;
  };

  Channel& channel(int number);  // 5..8
  void connect_unconnected(Channel& channel);
  std::string ask_file_name(int number, bool say_missing);
  bool refused(std::string_view name) const;

  Console& console_;
  std::vector<std::string> arguments_;
  std::size_t next_argument_ = 0;
  std::optional<std::string> printer_command_;
  std::vector<std::string> refused_;
  std::vector<std::string> connected_;  // files connected since
  bool printer_connected_ = false;      // the printer, likewise
  std::array<Channel, 4> channels_;  // units 5 to 8
};

}  // namespace textio

#endif  // KOLA_TEXTIO_UNITS_H_
