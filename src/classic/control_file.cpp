#include "classic/control_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/errors.h"
#include "textio/file_identity.h"
#include "textio/files.h"
#include "textio/layout.h"
#include "textio/reading.h"
#include "textio/strict_read.h"
#include "textio/temporary_files.h"

namespace classic {
namespace {

constexpr textio::Layout kFileNames{"(A12,/,A12,/,A12,/,A12)"};
constexpr textio::Layout kTitle{"(A60)"};
constexpr textio::Layout kIntegers{"(7I5)"};
constexpr textio::Layout kNames{"(8A5)"};
constexpr textio::Layout kValues{"(8F10.5)"};
constexpr textio::Layout kWeight{"(F10.5,I5)"};
constexpr textio::Layout kOneValue{"(F10.5)"};

constexpr std::size_t kFileNameLength = 12;
constexpr std::size_t kTitleLength = 60;
constexpr std::size_t kNameLength = 5;

// The coefficients as the dialogues name them.
constexpr std::array<std::string_view, 7> kCoefficientNames = {
    "RESIDUAL WATER CONTENT",
    "SATURATED WATER CONTENT",
    "PARAMETER Alpha",
    "PARAMETER n",
    "PARAMETER m",
    "PARAMETER l",
    "SATURATED HYDRAULIC CONDUCTIVITY"};

// Line 6 in file order, with the item numbers of the listing screens.
constexpr std::array<std::string_view, 7> kLine6Names = {
    "MTYPE", "METHOD", "MFIT", "POBS", "PALL", "KITER", "MAXIT"};
// Same order as kLine6Names and as the line6 array in control_file_refusal, which picks a label by
// its index there.
constexpr std::array<std::string_view, 7> kLine6Labels = {
    "[6] TYPE OF RETENTION/CONDUCTIVITY MODEL",
    "[7] TYPE OF CONDUCTIVITY/DIFFUSIVITY DATA",
    "[8] TYPE OF FITTING",
    "[9] PRINT OBSERVED DATA BEFORE FITTING",
    "[10] PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER FITTING",
    "[11] PRINT IMPROVED ESTIMATES DURING FIRST KITER ITERATIONS",
    "[12] MAXIMUM NUMBER OF ITERATIONS"};
constexpr std::string_view kWeightLabel =
    "[16] WEIGHT OF K/D DATA WITH RESPECT TO WATER CONTENT DATA";
constexpr std::string_view kPointsLabel =
    "[17] NUMBER OF POINTS FOR PRINTING THE FITTED HYDRAULIC FUNCTIONS";

// Cuts or pads to exactly `length` characters: 'A.DAT' with 12 gets seven blanks, and a title of
// 70 characters cut to 60 loses its last ten without a report.
std::string fixed_length(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

std::string int_text(long long value) {
  // The longest long long, -9223372036854775808, takes 20 characters, so to_chars cannot run out
  // of room.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Shortest form that reads back as the same double; never NaN or Inf text.
std::string real_text(double value) {
  if (!std::isfinite(value)) return "not a number";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool holds_line_end(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// ---------------------------------------------------------------- reading

// What a field of the file holds, for the run-time error report.
std::string file_name_field(int field) {
  // `field` counts from 1 in these functions, as the fault report does; at() throws for a number
  // outside the table.
  static constexpr std::array<std::string_view, 4> kNamesOfFiles = {
      "INFILE", "OUTFILE", "RETFILE", "CONFILE"};
  return std::string(kNamesOfFiles.at(static_cast<std::size_t>(field - 1)));
}
std::string title_field(int) { return "TITLE"; }
std::string line6_field(int field) {
  return std::string(kLine6Names.at(static_cast<std::size_t>(field - 1)));
}
std::string name_field(int field) { return "NAME " + int_text(7 + field); }
// Field 3 gives 'VALUE 10, INITIAL ESTIMATE OF PARAMETER Alpha'.
std::string value_field(int field) {
  return "VALUE " + int_text(7 + field) + ", INITIAL ESTIMATE OF " +
         std::string(kCoefficientNames.at(static_cast<std::size_t>(field - 1)));
}
std::string flag_field(int field) {
  return "INDEX " + int_text(field) + ", FIT FLAG OF " +
         std::string(kCoefficientNames.at(static_cast<std::size_t>(field - 1)));
}
std::string weight_field(int field) { return field == 1 ? "W1" : "NPTS"; }

std::string line_words(long first, long last) {
  if (last <= first) return "line " + int_text(first);
  return "lines " + int_text(first) + "-" + int_text(last);
}

// One step of READCTL: its layout (none for the free-form integers), what
// its lines hold, and the name of each field.
struct ReadStep {
  const textio::Layout* layout;
  std::string_view holds;
  std::string (*field_name)(int field);
};

// Reads one step, or stops the program with the run-time error report in
// the words every status-less read uses, plus the field's name.
void read_step(const ReadStep& step, textio::LineSource& source,
               std::span<const textio::ReadTarget> targets) {
  textio::ReadFault fault;
  const int status =
      step.layout != nullptr
          ? textio::read_formatted(*step.layout, source, targets, &fault)
          : textio::read_free(source, targets, &fault);
  if (status == textio::kStatusOk) return;
  fault.status = status;
  const long next_line = source.line_number() + 1;
  std::string message =
      textio::describe_read_fault(source.name(), fault, targets, next_line);
  // A negative status is the end of the file, where the message tells what the step should hold.
  // Otherwise fault.field points at the item, and it is used only if it lies within the targets.
  if (status < 0) {
    message += "; it should hold ";
    message += step.holds;
  } else if (fault.field >= 1 &&
             static_cast<std::size_t>(fault.field) <= targets.size()) {
    message += "; that is " + step.field_name(fault.field);
  }
  throw textio::FatalInput(message, textio::FatalInput::kBadInput);
}

// An item that read well but would make a run reach outside its storage.
[[noreturn]] void stop_on_item(std::string_view file, std::string_view lines,
                               int field, int found, const std::string& item,
                               std::string_view allowed) {
  std::string message = "kola: cannot read ";
  message += file;
  message += ", ";
  message += lines;
  message +=
      ", field " + int_text(field) + ": found '" + int_text(found) + "' where ";
  message += allowed;
  message += " belongs; that is " + item;
  throw textio::FatalInput(message, textio::FatalInput::kBadInput);
}

// ---------------------------------------------------------------- writing

std::string render_lines(const textio::Layout& layout,
                         std::span<const textio::Item> items) {
  std::string out;
  // One layout may give several records: kFileNames yields four, and so four CR LF pairs.
  for (const std::string& record : textio::render(layout, items).records) {
    out += record;
    out += "\r\n";
  }
  return out;
}

// Turns the settings into the full text of the file. Nothing is checked here, so
// control_file_refusal must have passed the settings first; a real too wide for its field would
// come out as asterisks.
std::string control_file_text(const RunSettings& s) {
  const std::string files[4] = {fixed_length(s.INFILE, kFileNameLength),
                                fixed_length(s.OUTFILE, kFileNameLength),
                                fixed_length(s.RETFILE, kFileNameLength),
                                fixed_length(s.CONFILE, kFileNameLength)};
  const std::string title = fixed_length(s.TITLE, kTitleLength);
  std::array<std::string, 7> names;
  for (int k = 1; k <= 7; ++k) {
    names[static_cast<std::size_t>(k - 1)] =
        fixed_length(s.params.name(k), kNameLength);
  }

  std::string text;
  const textio::Item file_items[] = {
      std::string_view(files[0]), std::string_view(files[1]),
      std::string_view(files[2]), std::string_view(files[3])};
  text += render_lines(kFileNames, file_items);
  const textio::Item title_items[] = {std::string_view(title)};
  text += render_lines(kTitle, title_items);
  const textio::Item line6[] = {s.MTYPE, s.METHOD, s.MFIT, s.POBS,
                                s.PALL,  s.KITER,  s.MAXIT};
  text += render_lines(kIntegers, line6);
  std::vector<textio::Item> items;
  for (const std::string& name : names)
    items.emplace_back(std::string_view(name));
  text += render_lines(kNames, items);
  items.clear();
  for (int k = 1; k <= 7; ++k) items.emplace_back(s.params.value(k));
  text += render_lines(kValues, items);
  items.clear();
  for (int k = 1; k <= 7; ++k) items.emplace_back(s.params.flag(k));
  text += render_lines(kIntegers, items);
  const textio::Item last[] = {s.W1, s.NPTS};
  text += render_lines(kWeight, last);
  return text;
}

// The folder of `path`, for the temporary file beside it.
std::string folder_of(const std::string& path) {
  // 'KOLA.CTL' gives '.', '/KOLA.CTL' gives '/', and 'runs/KOLA.CTL' gives 'runs'.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string write_failure(const std::string& path, int error) {
  return path + " COULD NOT BE WRITTEN (" + std::strerror(error) + ")";
}

// write() may take only part of the bytes, so the view is moved past what was taken and the rest
// is tried again. On false, errno still holds the reason, which the caller reads at once.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

enum class Replace { kOldFile, kNewFileOnly };

std::string already_exists(const std::string& path) {
  return path + " ALREADY EXISTS; IT WAS LEFT AS IT IS";
}

// Puts the finished temporary file under a name that must still be free;
// returns 0 or the reason. link() refuses a name taken meanwhile; a file
// system without hard links gets a rename after one more look.
int place_as_new(const std::string& temporary, const std::string& path) {
  // link() makes the new name, or fails with EEXIST if it is taken, in one step. The temporary
  // name is then a second name of the same file and can go.
  if (::link(temporary.c_str(), path.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  int error = errno;
  if (error == EPERM || error == EOPNOTSUPP) {
    struct stat now {};
    // lstat() looks at the name itself, so a symbolic link that leads nowhere also counts as
    // taken.
    if (::lstat(path.c_str(), &now) == 0) {
      error = EEXIST;
    } else if (::rename(temporary.c_str(), path.c_str()) == 0) {
      return 0;
    } else {
      error = errno;
    }
  }
  ::unlink(temporary.c_str());
  return error;
}

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to
// the disk, and only then puts it in the place of `path`: a failure or a
// kill half-way leaves the old file (or no file) as it was.
std::optional<std::string> write_safely(const std::string& path,
                                        std::string_view bytes,
                                        Replace replace) {
  struct stat old_file {};
  // stat() follows links, so a link that leads nowhere counts as no old file here; with
  // kNewFileOnly, place_as_new still refuses that name.
  const bool had_old = ::stat(path.c_str(), &old_file) == 0;
  if (had_old && replace == Replace::kNewFileOnly) return already_exists(path);
  if (had_old && S_ISDIR(old_file.st_mode)) return write_failure(path, EISDIR);
  // A file the user may not write stays as it is, although the folder
  // would let a new file take its place.
  if (had_old && ::access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    return write_failure(path, errno);
  }
  textio::remove_stale_temporaries(path);

  // A name of our own beside the file; O_EXCL so nothing else is reused. A
  // signal that ends the program from here on takes the temporary with it.
  textio::TemporaryFileGuard guard;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = textio::temporary_name(path, attempt);
    // Armed before open(), so there is no moment when the file exists and the guard has not been
    // given its name.
    guard.arm(temporary);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                0666);
    // Only a taken name is worth another attempt. errno is still that of the last open() when the
    // loop ends without a file.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return write_failure(path, errno);

  // `error` is passed by value, so errno is read before close() and unlink() can change it.
  auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return write_failure(path, error);
  };
  // A rewritten file keeps the permissions the user gave it.
  if (had_old && ::fchmod(fd, old_file.st_mode & 07777) != 0) {
    return give_up(errno);
  }
  if (!write_all(fd, bytes)) return give_up(errno);
  // The data must reach the disk before the new name does; otherwise a crash after the rename
  // could leave the control file short or empty.
  if (::fsync(fd) != 0) return give_up(errno);
  // give_up is not used here because it would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return write_failure(path, error);
  }

  if (replace == Replace::kNewFileOnly) {
    // EEXIST means the name was found taken only at this point, after the stat above saw nothing,
    // so the message is the same as for a file found at the start.
    if (const int error = place_as_new(temporary, path); error != 0) {
      if (error == EEXIST) return already_exists(path);
      return write_failure(path, error);
    }
  } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return write_failure(path, error);
  }
  guard.disarm();

  // Make the new name itself lasting; the file is in place already.
  const std::string folder = folder_of(path);
  // fsync on the folder stores its entry for the new name. A failure here is not reported, since
  // the message would claim that a file already in place was not written.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<std::string> write_control_file(RunSettings& settings,
                                              std::string_view path,
                                              Replace replace) {
  // The forward problem has no iterations and fits nothing, in memory and
  // in the file alike.
  if (settings.MFIT == 3) {
    // Done before the check, so with MFIT 3 a MAXIT of 123456 is set to 0 and passes. The caller's
    // settings stay changed even if the write is then refused or fails.
    settings.MAXIT = 0;
    settings.params.INDEX.fill(0);
  }
  // Nothing on the disk has been touched yet, so a refusal leaves an old file alone.
  if (auto refusal = control_file_refusal(settings)) return refusal;
  // A control file that is a link is replaced where the link leads; the
  // link stays.
  std::string file(path);
  if (replace == Replace::kOldFile) {
    if (const int error = textio::file_behind_link(std::string(path), file))
      return write_failure(std::string(path), error);
  }
  return write_safely(file, control_file_text(settings), replace);
}

// Gives for example '[12] MAXIMUM NUMBER OF ITERATIONS (10000) DOES NOT FIT KOLA.CTL (-999 TO
// 9999)'.
std::string does_not_fit(std::string_view label, std::string_view value,
                         std::string_view why) {
  std::string message(label);
  message += " (";
  message += value;
  message += ") ";
  message += why;
  return message;
}

}  // namespace

// ------------------------------------------------------------------ checks

bool real_fits_control_file(double value) {
  if (!std::isfinite(value)) return false;
  // Decided by the field the file would hold, so check and file agree.
  const textio::Item item[] = {value};
  const auto rendered = textio::render(kOneValue, item);
  if (rendered.records.size() != 1) return false;
  const std::string& field = rendered.records.front();
  // A number too wide for its field is shown as asterisks: 9999.999995 rounds to 10000.00000,
  // eleven characters for ten columns.
  if (field.find('*') != std::string::npos) return false;
  // 0.0000049999 renders as .00000, which has no digit from 1 to 9 and would read back as zero. A
  // true zero is let through.
  if (value != 0.0 && field.find_first_of("123456789") == std::string::npos) {
    return false;  // a non-zero value stored as .00000
  }
  return true;
}

// I5 gives five columns. 9999 and -999 leave the first one blank, while 10000 would touch the
// number before it: 5 and 10000 become 510000.
bool integer_fits_line6(int value) { return value >= -999 && value <= 9999; }

bool integer_fits_i5(int value) { return value >= -9999 && value <= 99999; }

std::optional<std::string> control_file_refusal(const RunSettings& s) {
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"[1] OBSERVED DATA FILE NAME", &s.INFILE},
      {"[2] OUTPUT FILE NAME", &s.OUTFILE},
      {"[3] PLOT FILE NAME FOR RETENTION CURVE", &s.RETFILE},
      {"[4] PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY", &s.CONFILE},
      {"[5] TITLE OF CASE", &s.TITLE}};
  for (const auto& [label, text] : texts) {
    if (holds_line_end(*text)) {
      return std::string(label) + " HOLDS A LINE END; KOLA.CTL CANNOT HOLD IT";
    }
  }

  const int line6[] = {s.MTYPE, s.METHOD, s.MFIT, s.POBS,
                       s.PALL,  s.KITER,  s.MAXIT};
  // METHOD and MFIT are checked inside the loop so that the first fault in item order is the one
  // reported: with METHOD 7 and MAXIT 10000 the message is about METHOD.
  for (std::size_t i = 0; i < 7; ++i) {
    if (!integer_fits_line6(line6[i])) {
      return does_not_fit(kLine6Labels[i], int_text(line6[i]),
                          "DOES NOT FIT KOLA.CTL (-999 TO 9999)");
    }
    if (i == 1 && (s.METHOD < 1 || s.METHOD > 6)) {
      return does_not_fit(kLine6Labels[i], int_text(s.METHOD),
                          "MUST BE 1 TO 6");
    }
    if (i == 2 && (s.MFIT < 0 || s.MFIT > 3)) {
      return does_not_fit(kLine6Labels[i], int_text(s.MFIT), "MUST BE 0 TO 3");
    }
  }

  for (int k = 1; k <= 7; ++k) {
    const std::string& name = s.params.name(k);
    if (holds_line_end(name)) {
      return "[13] PARAMETER NAME " + int_text(k) +
             " HOLDS A LINE END; KOLA.CTL CANNOT HOLD IT";
    }
  }
  for (int k = 1; k <= 7; ++k) {
    const double value = s.params.value(k);
    if (!real_fits_control_file(value)) {
      return does_not_fit(
          "[14] INITIAL ESTIMATE OF " +
              std::string(kCoefficientNames[static_cast<std::size_t>(k - 1)]),
          real_text(value),
          "DOES NOT FIT KOLA.CTL (-999.99999 TO 9999.99999, NOT STORED AS "
          "ZERO)");
    }
  }
  for (int k = 1; k <= 7; ++k) {
    const int flag = s.params.flag(k);
    if (flag != 0 && flag != 1) {
      return does_not_fit(
          "[15] FITTING? FLAG OF " +
              std::string(kCoefficientNames[static_cast<std::size_t>(k - 1)]),
          int_text(flag), "MUST BE 0 OR 1");
    }
  }
  if (!real_fits_control_file(s.W1)) {
    return does_not_fit(kWeightLabel, real_text(s.W1),
                        "DOES NOT FIT KOLA.CTL (-999.99999 TO 9999.99999, NOT "
                        "STORED AS ZERO)");
  }
  // 100000 stops here; 2 passes and is stopped by the next check.
  if (!integer_fits_i5(s.NPTS)) {
    return does_not_fit(kPointsLabel, int_text(s.NPTS),
                        "DOES NOT FIT KOLA.CTL (3 TO 99999)");
  }
  if (s.NPTS < 3) {
    return does_not_fit(kPointsLabel, int_text(s.NPTS), "MUST BE 3 OR MORE");
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- READCTL

RunSettings READCTL(std::string_view path) {
  const std::string file(path);
  // Only the lines the items need are read, each kept to a bounded length.
  textio::OpenFailure failure;
  std::optional<textio::FileLines> lines =
      textio::FileLines::open(file, failure);
  if (!lines) {
    throw textio::FatalInput(
        "kola: cannot read " + file + ": " + failure.reason,
        textio::FatalInput::kBadInput);
  }
  textio::FileLines& source = *lines;
  RunSettings s;

  {
    // Each text arrives padded with blanks to its full length, so 'SAND.DAT' becomes twelve
    // characters.
    const textio::ReadTarget targets[] = {
        textio::TextTarget{&s.INFILE, kFileNameLength},
        textio::TextTarget{&s.OUTFILE, kFileNameLength},
        textio::TextTarget{&s.RETFILE, kFileNameLength},
        textio::TextTarget{&s.CONFILE, kFileNameLength}};
    read_step({&kFileNames, "the four file names", file_name_field}, source,
              targets);
  }
  {
    const textio::ReadTarget targets[] = {
        textio::TextTarget{&s.TITLE, kTitleLength}};
    read_step({&kTitle, "TITLE", title_field}, source, targets);
  }
  const long line6_first = source.line_number() + 1;
  {
    const textio::ReadTarget targets[] = {&s.MTYPE, &s.METHOD, &s.MFIT, &s.POBS,
                                          &s.PALL,  &s.KITER,  &s.MAXIT};
    read_step({nullptr, "MTYPE, METHOD, MFIT, POBS, PALL, KITER and MAXIT",
               line6_field},
              source, targets);
  }
  const std::string line6_lines = line_words(line6_first, source.line_number());
  // Seven targets, although the layouts for names and values have eight fields, so text after the
  // seventh is not read. The array is pointed at names, values and flags in turn.
  std::array<textio::ReadTarget, 7> targets;
  for (int k = 1; k <= 7; ++k) {
    targets[static_cast<std::size_t>(k - 1)] =
        textio::TextTarget{&s.params.name(k), kNameLength};
  }
  read_step({&kNames, "NAME 8-14", name_field}, source, targets);
  for (int k = 1; k <= 7; ++k) {
    targets[static_cast<std::size_t>(k - 1)] = &s.params.value(k);
  }
  read_step({&kValues, "VALUE 8-14", value_field}, source, targets);
  for (int k = 1; k <= 7; ++k) {
    targets[static_cast<std::size_t>(k - 1)] = &s.params.flag(k);
  }
  read_step({&kIntegers, "INDEX 1-7", flag_field}, source, targets);
  // Taken now, since the next step moves line_number() on, while the flags are checked only after
  // the last read.
  const std::string flag_line = line_words(source.line_number(), 0);
  {
    const textio::ReadTarget last[] = {&s.W1, &s.NPTS};
    read_step({&kWeight, "W1 and NPTS", weight_field}, source, last);
  }
  const std::string weight_line = line_words(source.line_number(), 0);

  // Items that would make a run reach outside its storage.
  if (s.METHOD < 1 || s.METHOD > 6) {
    stop_on_item(file, line6_lines, 2, s.METHOD, "METHOD", "1 to 6");
  }
  if (s.MFIT < 0 || s.MFIT > 3) {
    stop_on_item(file, line6_lines, 3, s.MFIT, "MFIT", "0 to 3");
  }
  // The range the file stores: a larger MAXIT would run a fit for days.
  if (!integer_fits_line6(s.KITER)) {
    stop_on_item(file, line6_lines, 6, s.KITER, "KITER", "-999 to 9999");
  }
  if (!integer_fits_line6(s.MAXIT)) {
    stop_on_item(file, line6_lines, 7, s.MAXIT, "MAXIT", "-999 to 9999");
  }
  for (int k = 1; k <= 7; ++k) {
    const int flag = s.params.flag(k);
    if (flag != 0 && flag != 1) {
      stop_on_item(file, flag_line, k, flag, flag_field(k), "0 or 1");
    }
  }
  // No upper check is needed: the I5 field cannot hold more than 99999.
  if (s.NPTS < 3) {
    stop_on_item(file, weight_line, 2, s.NPTS, "NPTS", "3 or more");
  }
  return s;
}

// --------------------------------------------------------------- writers

std::optional<std::string> WRITECTL(RunSettings& settings,
                                    std::string_view path) {
  return write_control_file(settings, path, Replace::kOldFile);
}

// Differs from WRITECTL only in the mode: the path is not resolved through links, and a taken name
// gives the 'ALREADY EXISTS' message.
std::optional<std::string> create_control_file(RunSettings& settings,
                                               std::string_view path) {
  return write_control_file(settings, path, Replace::kNewFileOnly);
}

}  // namespace classic
