/*
 * Asks for the settings of a run, screen by screen, and creates the control file from the answers.
 * Three screens run in a fixed order because the last depends on earlier answers: the model chosen
 * on the first sets the rule for n, and the type of fitting from the second decides whether the
 * fitting questions are asked. Numbers go through READREAL and READINT and texts through
 * read_text, which keep asking until an answer also fits the file. Everything is gathered in one
 * RunSettings object, and the file is created after the last answer.
 */
#include "frontend/create_dialogue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/control_file.h"
#include "frontend/keyboard.h"
#include "textio/console_helpers.h"
#include "textio/layout.h"
#include "textio/reading.h"

namespace frontend {
namespace {

// Handed to the keyboard helpers to say where the input ended.
constexpr std::string_view kWhere = "the control file creation dialogue";

constexpr textio::Layout kHeader{
    "(20('*'),'  CREATE A CONTROL FILE: KOLA.CTL  ',20('*'))"};

// READREAL and READINT messages.
constexpr textio::Layout kPositiveReal{
    "(T10,'Input should be a positive real number: ',\\)"};
// F5.2 has room for bounds up to 99.99. READREAL uses it for narrow ranges such as 0 to 1; a call
// with 0 to 10000 gets the message without bounds instead.
constexpr textio::Layout kRealRange{
    "(T10,'Input should be between',F5.2,' and ',F5.2,': ',\\)"};
// Used when the upper bound is so high that READINT does not test it, so only the lower one is
// named.
constexpr textio::Layout kIntLowBound{
    "(T10,'Input should be equal to or greater then ',I5,': ',\\)"};
// The closing backslash in these layouts keeps the cursor on the line, so the answer is typed
// right behind the message.
constexpr textio::Layout kIntRange{
    "(T10,'Input should be between',I3,' and ',I3,': ',\\)"};
// The same message for a bound that needs more than three columns: such a
// bound is written in full, not as asterisks.
constexpr textio::Layout kIntRangeWide{
    "(T10,'Input should be between',A,' and ',A,': ',\\)"};
// Values KOLA.CTL cannot hold, refused where they are typed.
constexpr textio::Layout kRealTooLarge{
    "(T10,'Input should be at most 9999.99999: ',\\)"};
constexpr textio::Layout kRealTooSmall{
    "(T10,'Input should be 0 or at least .00001: ',\\)"};
constexpr textio::Layout kIntTooLarge{
    "(T10,'Input should be at most 9999: ',\\)"};
constexpr textio::Layout kHoldsReturn{
    "(T10,'Input should not hold a carriage return: ',\\)"};

// ASKFILES
constexpr textio::Layout kAskInfile{
    "(T8,'INPUT OBSERVED DATA FILE NAME',T57,':',\\)"};
constexpr textio::Layout kAskOutfile{"(T8,'GIVE OUTPUT FILE NAME',T57,':',\\)"};
constexpr textio::Layout kAskRetfile{
    "(T8,'INPUT PLOT FILE NAME FOR RETETION CURVE',T57,':',\\)"};
constexpr textio::Layout kAskConfile{
    "(T8,'INPUT PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY:',\\)"};
// The slash moves to a new line and T12 to its twelfth column, so that the title is typed below
// the question, where a long text has room.
constexpr textio::Layout kAskTitle{
    "(T8,'INPUT TITLE OF CASE ',T57,':',/,T12,\\)"};
constexpr textio::Layout kAskModel{
    "(T8,'TYPE OF RETENTION/CONDUCTIVITY MODEL:',/,T10,'1. Retention: van "
    "Genuchten',/,T10,'   Conductivity: Mualem',/,T10,'2. Retention: van "
    "Genuchten',/,T10,'   Conductivity: Burdine',/,T10,'3. Retention: van "
    "Genuchten with m=1-1/n',/,T10,'   Conductivity: Mualem',/,T10,'4. "
    "Retention: van Genuchten with m=1-2/n',/,T10,'   Conductivity: "
    "Burdine',/,T10,'5. Retention: Brooks & Corey',/,T10,'   Conductivity: "
    "Mualem',/,T10,'6. Retention: Brooks & Corey',/,T10,'   Conductivity: "
    "Burdine',/,T8,'INPUT YOUR CHOICE (1 - 6)',T57,':',\\)"};

// ASKOPTIONS
constexpr textio::Layout kAskMethod{
    "(T8,'TYPE OF CONDUCTIVITY/DIFFUSIVITY INPUT DATA:           ',/,T10,'1. "
    "Conductivity vs. water content',/,T10,'2. As 1 with internal log "
    "transformation of conductivity',/,T10,'3. Conductivity vs. pressure "
    "head',/,T10,'4. As 3 with internal log transformation of "
    "conductivity',/,T10,'5. Diffusivity vs. water content',/,T10,'6. As 5 "
    "with internal log transformation of diffusivity',/,T8,'INPUT YOUR "
    "CHOICE (1 - 6)',T65,':',\\)"};
// Choice 3 has effects beyond its own value: ASKCOEFFS then sets the iterations and the fitting
// flags to zero and skips the flag questions.
constexpr textio::Layout kAskMfit{
    "(T8,'TYPE OF FITTING:',/,T10,'0. Fit to retention and "
    "conductivity/diffusivity data',/,T10,'1. Fit to retention data "
    "only',/,T10,'2. Fit to conductivity/diffusivity data only',/,T10,'3. No "
    "fitting (forward problem)',/,T8,'INPUT YOUR CHOICE (0 - 3)',T65,':',\\)"};
constexpr textio::Layout kAskPobs{
    "(T8,'INPUT CHOICE TO PRINT OBSERVED DATA BEFORE FITTING',/,T12,'(0=Skip;"
    "1=Print)',T65,':',\\)"};
constexpr textio::Layout kAskPall{
    "(T8,'INPUT CHOICE TO PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER "
    "FITTING',/,T12,'(0=Skip;1=Print)',T65,':',\\)"};
constexpr textio::Layout kAskKiter{
    "(T8,'INPUT CHOICE TO PRINT IMPROVED ESTIMATES FOR FITTING   ',/,T10,"
    "'PARAMETERS DURING FIRST KITER ITERATIONS (KITER)',T65,':',\\)"};

// ASKCOEFFS
constexpr textio::Layout kAskMaxit{
    "(T8,'INPUT MAXIMUM NUMBER OF ITERATIONS ',T56,':',\\)"};
// The order is that of the table's columns, since ASKCOEFFS uses entry k - 1 for column k. The two
// arrays below follow the same order, and an entry moved in one of them would store answers under
// the wrong coefficient.
constexpr textio::Layout kAskName[7] = {
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR RESIDUAL WATER "
                   "CONTENT',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR SATURATED WATER "
                   "CONTENT',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR PARAMETER Alpha',T56,':',"
                   "\\)"},
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR PARAMETER n',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR PARAMETER m',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR PARAMETER l',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT A VARIABLE NAME FOR SATURATED HYDRAULIC',/,"
                   "T10,'CONDUCTIVITY',T56,':',\\)"},
};
constexpr textio::Layout kAskValue[7] = {
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR RESIDUAL WATER CONTENT',T56,"
                   "':',\\)"},
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR SATURATED WATER CONTENT',T56,"
                   "':',\\)"},
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR PARAMETER Alpha',T56,':',T56,"
                   "':',\\)"},
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR PARAMETER n',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR PARAMETER m',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR PARAMETER l',T56,':',\\)"},
    textio::Layout{"(T8,'INPUT AN ESTIMATE FOR SATURATED HYDRAULIC',/,T10,"
                   "'CONDUCTIVITY',T56,':',\\)"},
};
// Has no colon and is not followed by another prompt: the user types the new n directly after it.
constexpr textio::Layout kNAbove1{
    "(T10,'For the chosen model, n must be greater than 1.0',\\)"};
constexpr textio::Layout kNAbove2{
    "(T10,'For the chosen model, n must be greater than 2.0',\\)"};
constexpr textio::Layout kAskFlag[7] = {
    textio::Layout{"(T8,'FITTING RESIDUAL WATER CONTENT',/,T12,'(0=No "
                   "fitting;1=Fitting)',T56,'?',\\)"},
    textio::Layout{"(T8,'FITTING SATURATED WATER CONTENT',/,T12,'(0=No "
                   "fitting;1=Fitting)',T56,'?',\\)"},
    textio::Layout{"(T8,'FITTING PARAMETER Alpha',/,T12,'(0=No fitting;1="
                   "Fitting)',T56,'?',\\)"},
    textio::Layout{"(T8,'FITTING PARAMETER n',/,T12,'(0=No fitting;1="
                   "Fitting)',T56,'?',\\)"},
    textio::Layout{"(T8,'FITTING PARAMETER m',/,T12,'(0=No fitting;1="
                   "Fitting)',T56,'?',\\)"},
    textio::Layout{"(T8,'FITTING PARAMETER l',/,T12,'(0=No fitting;1="
                   "Fitting)',T56,'?',\\)"},
    textio::Layout{"(T8,'FITTING FOR SATURATED HYDRAULIC CONDUCTIVITY',/,"
                   "T12,'(0=No fitting;1=Fitting)',T56,'?',\\)"},
};
constexpr textio::Layout kAskW1{
    "(T8,'INPUT WEIGHT OF K/D DATA WITH RESPECT TO H, (Default=1)',T65,':',"
    "\\)"};
constexpr textio::Layout kAskNpts{
    "(T8,'INPUT NUMBER OF PLOTTING POINTS FOR THE FITTING CURVES',T65,':',"
    "\\)"};

// Called once at the start of each of the three screens.
void begin_screen(textio::Console& console) {
  textio::CLEARSCREEN(console);
  console.write(kHeader);
}

// A text read through (Aw) into a text of `length` characters: the first w
// characters of the line, the rest blanks. KOLA.CTL holds each text on a
// line of its own, so one with a carriage return is typed again.
std::string read_text(textio::Console& console, std::size_t w,
                      std::size_t length) {
  for (;;) {
    std::string text = keyboard_line(console, kWhere);
    // The cut comes before the search for a carriage return, so one beyond the kept characters
    // does no harm: with w = 5, WCSAT and a carriage return becomes WCSAT and is accepted.
    if (text.size() > w) text.resize(w);
    if (holds_carriage_return(text)) {
      console.write(kHoldsReturn);
      continue;
    }
    // Pads to the full length. The title is read with w = 55 and length 60, so it ends in at least
    // five blanks; an empty line gives a text of blanks.
    text.resize(length, ' ');
    return text;
  }
}

// A bound of READINT's range message: right-justified in three columns, or
// in as many as it needs.
std::string int_bound(int value) {
  // For example 3 becomes two blanks and 3, while 1000 stays as it is.
  std::string digits = std::to_string(value);
  // The size test also guards the subtraction, which is unsigned and would wrap round to a huge
  // count for more than three digits.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits;
}

// Three columns hold -99 to 999, as the minus sign takes a column too.
bool fits_i3(int value) { return value >= -99 && value <= 999; }

// The file refuses a real that would turn into asterisks or into zero.
void explain_refused_real(textio::Console& console, double value) {
  // Call this only for a value the file has already refused. A refused value below 1 in size can
  // only be one that would be stored as zero, so the size alone picks the message.
  if (std::fabs(value) < 1.0) {
    console.write(kRealTooSmall);
  } else {
    console.write(kRealTooLarge);
  }
}

std::string take_name(textio::Console& console) {
  return read_text(console, 5, 5);
}

// The keyboard lines one free-form read takes, kept so that the read can be
// decoded a second time.
class KeptLines final : public textio::LineSource {
 public:
  explicit KeptLines(textio::Console& console) : console_(console) {}
  // Copies the line before passing it on, so the decoder sees the same text as it would from the
  // console. The end of input is not recorded.
  std::optional<std::string> next_line() override {
    std::optional<std::string> line = console_.next_line();
    if (line) kept_.push_back(*line);
    return line;
  }
  std::string_view name() const override { return console_.name(); }
  long line_number() const override { return console_.line_number(); }
  const std::vector<std::string>& kept() const { return kept_; }

 private:
  textio::Console& console_;
  std::vector<std::string> kept_;
};

// The same lines again, for the second decode.
class ReplayedLines final : public textio::LineSource {
 public:
  // Keeps a reference, not a copy: the kept lines must outlive this object.
  explicit ReplayedLines(const std::vector<std::string>& lines)
      : lines_(lines) {}
  std::optional<std::string> next_line() override {
    // Ends after the last kept line, so a second decode cannot take a fresh line from the
    // keyboard.
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  std::string_view name() const override { return "keyboard"; }
  long line_number() const override { return static_cast<long>(next_); }

 private:
  const std::vector<std::string>& lines_;
  std::size_t next_ = 0;
};

}  // namespace

// With an upper bound above 1000 and a lower bound of zero or more, only the lower one is tested.
// The limit on large values then comes from the file: with 0 to 10000, an answer of 12000 passes
// the range test and is refused further down.
double READREAL(textio::Console& console, double low, double high) {
  for (;;) {
    // A slash or a null value leaves the item as it was: NaN marks that
    // nothing was given, and the reader waits for a value.
    double value = std::numeric_limits<double>::quiet_NaN();
    const textio::ReadTarget target = &value;
    const int status = textio::read_free(console, {&target, 1});
    // A negative status means the end of input. It has to be dealt with before the loop can
    // repeat, as a further read would find nothing either.
    if (status < 0) keyboard_input_ended(kWhere);
    textio::REALMSG(console, status);
    // After a slash nothing was decoded and value is still NaN; the loop then reads again without
    // writing a new prompt. An infinite value is turned away in the same manner.
    if (status != textio::kStatusOk || !std::isfinite(value)) continue;
    if (high > 1000.0 && low >= 0.0) {
      if (value < low) {
        console.write(kPositiveReal);
        continue;
      }
    } else if (value < low || value > high) {
      console.write(kRealRange, low, high);
      continue;
    }
    // Needed even inside a narrow range: 0.000001 lies between 0 and 1 but would be written to the
    // file as zero.
    if (!real_fits_control_file(value)) {
      explain_refused_real(console, value);
      continue;
    }
    return value;
  }
}

// An upper bound above 100000 counts as no bound: the range test then looks at low only, and the
// file's own limit decides how large the answer may be.
int READINT(textio::Console& console, int low, int high) {
  for (;;) {
    // As in READREAL, the sentinel marks a read that gave no value. The
    // smallest integer can be typed too: a second decode of the same lines
    // from another start value tells the two apart.
    constexpr std::int32_t kNothing = std::numeric_limits<std::int32_t>::min();
    std::int32_t value = kNothing;
    const textio::ReadTarget target = &value;
    // Reads through the recorder because one answer can take more than one line, and the second
    // decode needs them all.
    KeptLines keyboard(console);
    const int status = textio::read_free(keyboard, {&target, 1});
    if (status < 0) keyboard_input_ended(kWhere);
    textio::INTMSG(console, status);
    if (status != textio::kStatusOk) continue;
    if (value == kNothing) {
      // Starts from 0 instead of the sentinel. If the user really typed -2147483648, the second
      // decode yields it again and the value goes on to the range test. After a slash, again stays
      // 0 and the loop waits for another answer.
      std::int32_t again = 0;
      const textio::ReadTarget again_target = &again;
      ReplayedLines replay(keyboard.kept());
      (void)textio::read_free(replay, {&again_target, 1});
      if (again != kNothing) continue;  // a slash or a null value
    }
    if (high > 100000) {
      if (value < low) {
        console.write(kIntLowBound, low);
        continue;
      }
    } else if (value < low || value > high) {
      // Both bounds must fit, or one of them would print as asterisks. The range 1 to 6 takes the
      // narrow layout, while 3 to 1000 takes the wide one because 1000 needs four columns.
      if (fits_i3(low) && fits_i3(high)) {
        console.write(kIntRange, low, high);
      } else {
        console.write(kIntRangeWide, int_bound(low), int_bound(high));
      }
      continue;
    }
    // This is what limits the questions with an upper bound of 1000000: an answer of 20000 passes
    // the test against low and is refused here.
    if (!integer_fits_line6(value)) {
      console.write(kIntTooLarge);
      continue;
    }
    return value;
  }
}

// The four file names keep twelve characters each, blank-padded. They are stored as typed; nothing
// here looks whether a file exists.
void ASKFILES(textio::Console& console, RunSettings& settings) {
  begin_screen(console);
  console.write(kAskInfile);
  settings.INFILE = read_text(console, 12, 12);
  console.write(kAskOutfile);
  settings.OUTFILE = read_text(console, 12, 12);
  console.write(kAskRetfile);
  settings.RETFILE = read_text(console, 12, 12);
  console.write(kAskConfile);
  settings.CONFILE = read_text(console, 12, 12);
  console.write(kAskTitle);
  settings.TITLE = read_text(console, 55, 60);
  console.write(kAskModel);
  // Has to be known before ASKCOEFFS runs, which takes the rule for n from it.
  settings.MTYPE = READINT(console, 1, 6);
}

void ASKOPTIONS(textio::Console& console, RunSettings& settings) {
  begin_screen(console);
  console.write(kAskMethod);
  settings.METHOD = READINT(console, 1, 6);
  console.write(kAskMfit);
  settings.MFIT = READINT(console, 0, 3);
  console.write(kAskPobs);
  settings.POBS = READINT(console, 0, 1);
  console.write(kAskPall);
  settings.PALL = READINT(console, 0, 1);
  console.write(kAskKiter);
  // The upper bound of 1000000 switches READINT to its test of the lower bound alone, as for MAXIT
  // below.
  settings.KITER = READINT(console, 0, 1000000);
}

// Asks for the names first, then the estimates, then the fitting flags, each in column order.
// MTYPE and MFIT must already hold answers from the earlier screens.
void ASKCOEFFS(textio::Console& console, RunSettings& settings) {
  models::ParameterSet& p = settings.params;
  begin_screen(console);
  console.write(kAskMaxit);
  settings.MAXIT = READINT(console, 0, 1000000);
  for (int k = 1; k <= models::kCoefficients; ++k) {
    console.write(kAskName[k - 1]);
    p.name(k) = take_name(console);
  }
  for (int k = 1; k <= models::kCoefficients; ++k) {
    console.write(kAskValue[k - 1]);
    // Columns 1 and 2 are the water contents and lie between 0 and 1. The others need only be zero
    // or more and within what the file can hold.
    const bool water_content = k <= 2;
    p.value(k) = water_content ? READREAL(console, 0.0, 1.0)
                               : READREAL(console, 0.0, 10000.0);
    // Column 4 is n. Its rule is tested as soon as it is read, before the question for m appears.
    if (k != 4) continue;
    // The n rule: the message stands in for the prompt until n suits the
    // model; Brooks & Corey have none.
    for (;;) {
      const int m = settings.MTYPE;
      // The limit itself is refused, so n = 1.0 does not do for model 1 or 3. Models 5 and 6 match
      // neither condition and leave the loop at once.
      if ((m == 1 || m == 3) && !(p.value(4) > 1.0)) {
        console.write(kNAbove1);
      } else if ((m == 2 || m == 4) && !(p.value(4) > 2.0)) {
        console.write(kNAbove2);
      } else {
        break;
      }
      // The new answer goes back to the top of the loop. Under model 4, typing 1.5 and then 2
      // brings the message twice, and 2.5 ends it.
      p.value(4) = READREAL(console, 0.0, 10000.0);
    }
  }
  // Without fitting there is nothing to iterate or adjust, so the MAXIT typed at the top of this
  // screen is overwritten with 0 and the flags are cleared without asking.
  if (settings.MFIT == 3) {
    settings.MAXIT = 0;
    for (int k = 1; k <= models::kCoefficients; ++k) p.flag(k) = 0;
  } else {
    for (int k = 1; k <= models::kCoefficients; ++k) {
      console.write(kAskFlag[k - 1]);
      p.flag(k) = READINT(console, 0, 1);
    }
  }
  console.write(kAskW1);
  settings.W1 = READREAL(console, 0.0, 10000.0);
  console.write(kAskNpts);
  // The file could hold more, but the range stops at 1000 points; below 3 is refused too.
  settings.NPTS = READINT(console, 3, 1000);
}

// The order of the three calls matters, as described at the top. The result of create_control_file
// is handed back unchanged, so the caller has to look at it.
std::optional<std::string> CREATECTL(textio::Console& console,
                                     RunSettings& settings) {
  ASKFILES(console, settings);
  ASKOPTIONS(console, settings);
  ASKCOEFFS(console, settings);
  return create_control_file(settings);
}

}  // namespace frontend
