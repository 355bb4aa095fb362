/*
 * Runs three console dialogues that edit the names, the initial estimates and the fit flags of a
 * parameter set. Each clears the screen, draws its table, asks for a column and then for the new
 * entry, and repeats that last question until the answer is accepted. A call changes one column at
 * most and then returns, so the caller must call again for another change. Answers are read as
 * fixed-width text before they are decoded, which lets a blank answer be told from a zero. The
 * parameter set is changed in place.
 */
#include "frontend/coeff_tables.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/control_file.h"
#include "frontend/keyboard.h"
#include "textio/console_helpers.h"
#include "textio/layout.h"
#include "textio/reading.h"

namespace frontend {
namespace {

constexpr textio::Layout kNamesHeading{
    "(/,1X,T30,'PARAMETER NAMES',/,T14,'1',T18,'|',T23,'2',T27,'|',T32,'3',"
    "T36,'|',T41,'4',T45,'|',T50,'5',T54,'|',T59,'6',T63,'|',T68,'7')"};
constexpr textio::Layout kValuesHeading{
    "(/,1X,T25,'INITIAL ESTIMATES FOR PARAMETERS',/,T14,'1',T18,'|',T23,'2',"
    "T27,'|',T32,'3',T36,'|',T41,'4',T45,'|',T50,'5',T54,'|',T59,'6',T63,'|',"
    "T68,'7')"};
constexpr textio::Layout kFlagsHeading{
    "(/,1X,T8,'PARAMETER IS CONSTANT (0) OR UNKNOWN TO BE FITTED TO DATA (1)',"
    "/,T14,'1',T18,'|',T23,'2',T27,'|',T32,'3',T36,'|',T41,'4',T45,'|',T50,"
    "'5',T54,'|',T59,'6',T63,'|',T68,'7')"};
constexpr textio::Layout kNamesRow{
    "(1X,T11,A5,T18,'|',T20,A5,T27,'|',T29,A5,T36,'|',T38,A5,T45,'|',T47,A5,"
    "T54,'|',T56,A5,T63,'|',T65,A5)"};
// Two decimals are shown, so an estimate of 0.001 appears as zero although the stored value is
// unchanged.
constexpr textio::Layout kValuesRow{
    "(1X,T11,F6.2,T18,'|',T20,F6.2,T27,'|',T29,F6.2,T36,'|',T38,F6.2,T45,'|',"
    "T47,F6.2,T54,'|',T56,F6.2,T63,'|',T65,F6.2)"};
// An I3 field from column 12 ends in column 14, so a one-digit flag stands right under the
// heading's '1'. The further fields follow in steps of 9, as the headings do: 23, 32 and so on to
// 68. Move both together.
constexpr textio::Layout kFlagsRow{
    "(1X,T12,I3,T18,'|',T21,I3,T27,'|',T30,I3,T36,'|',T39,I3,T45,'|',T48,I3,"
    "T54,'|',T57,I3,T63,'|',T66,I3)"};

// The closing backslash keeps the line open, so the answer is typed right after the question.
constexpr textio::Layout kNameColumnQuestion{
    "(/,1X,T8,'ENTER NUMBER OF PARAMETER NAME TO BE CHANGED (RETURN TO QUIT): "
    "',\\)"};
constexpr textio::Layout kValueColumnQuestion{
    "(/,16X,'ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO QUIT): ',\\)"};
constexpr textio::Layout kFlagColumnQuestion{
    "(/,1X,T8,'ENTER NUMBER OF PARAMETER TO BE CHANGED (RETURN TO QUIT): "
    "',\\)"};
// The names dialogue has its own wording, with a colon and no line end.
constexpr textio::Layout kNameColumnRange{
    "(/,1X,T8,'Value should be an integer 1 to 7:',\\)"};
constexpr textio::Layout kColumnRange{
    "(/,1X,T8,'Value should be an integer 1 to 7')"};

constexpr textio::Layout kNewName{"(/,1X,T8,'ENTER NEW NAME: ',\\)"};
constexpr textio::Layout kNewValue{"(/,1X,T8,'ENTER NEW VALUE: ',\\)"};

constexpr textio::Layout kNMustExceedOne{
    "(T10,'For the chosen model, n must be greater than 1.0',\\)"};
constexpr textio::Layout kNMustExceedTwo{
    "(T10,'For the chosen model, n must be greater than 2.0',\\)"};
constexpr textio::Layout kFlagZeroOrOne{"(1X,T8,'    Value should be 0 or 1')"};

constexpr textio::Layout kColumnNumber{"(I5)"};
constexpr textio::Layout kNameAnswer{"(A5)"};
constexpr textio::Layout kValueAnswer{"(A10)"};
constexpr textio::Layout kValueDecode{"(F10.0)"};
constexpr textio::Layout kFlagAnswer{"(A5)"};
constexpr textio::Layout kFlagDecode{"(I5)"};

constexpr std::string_view kWaterContentRange =
    "        Input should be between 0 and 1.0.";
constexpr std::string_view kNotNegative =
    "        Input should be a positive number.";
constexpr std::string_view kOutsideFileRange =
    "        Input should be between -999.99999 and 9999.99999.";
constexpr std::string_view kStoredAsZero =
    "        Input should be 0 or at least .000005 in size.";
constexpr std::string_view kHoldsReturn =
    "        Input should not hold a carriage return.";

constexpr int kColumns = models::kCoefficients;

// A text written in free form: one blank (the control column), then the text.
void write_text(textio::Console& console, std::string_view text) {
  textio::Rendered line;
  line.records.push_back(" " + std::string(text));
  console.put(line);
}

// Returns the decode status; the number itself goes into `value`.
int decode_int(const textio::Layout& layout, std::string_view line,
               std::int32_t& value) {
  const textio::ReadTarget target = &value;
  return textio::decode(layout, line, {&target, 1});
}

std::string decode_text(const textio::Layout& layout, std::string_view line,
                        std::size_t length) {
  std::string text;
  const textio::ReadTarget target = textio::TextTarget{&text, length};
  // A text field takes any characters; the status is always 0.
  (void)textio::decode(layout, line, {&target, 1});
  // Fills the text up to its full width, so callers can count on exactly `length` characters.
  text.resize(length, ' ');
  return text;
}

// Only blanks count, so a tab makes an answer non-blank; an empty text is blank.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Asks the column question until the answer decodes; 0 ends the dialogue.
int ask_column(textio::Console& console, const textio::Layout& question,
               std::string_view where) {
  for (;;) {
    console.write(question);
    // Set anew in each round, so nothing from a failed answer is carried over. The range is left
    // to the callers, because their messages differ.
    std::int32_t k = 0;
    const int status =
        decode_int(kColumnNumber, keyboard_line(console, where), k);
    textio::INTMSG(console, status);
    if (status == textio::kStatusOk) return k;
  }
}

void write_names_row(textio::Console& console,
                     const models::ParameterSet& params) {
  // The table shows the entries of NAME after the first kColumns.
  console.write(kNamesRow, std::span(params.NAME).subspan(kColumns));
}

// The layout of the n message that a too small n gets under MTYPE, or
// nullptr when n passes (Brooks & Corey has no rule).
const textio::Layout* n_rule_message(int MTYPE, double n) {
  // The limits themselves are refused: under MTYPE 3 an n of 1.0 gets the message and 1.05 passes,
  // while MTYPE 4 would refuse 1.05 as well. A NaN fails the comparison and is refused too.
  switch (MTYPE) {
    case 1:
    case 3:
      return n > 1.0 ? nullptr : &kNMustExceedOne;
    case 2:
    case 4:
      return n > 2.0 ? nullptr : &kNMustExceedTwo;
    default:
      return nullptr;
  }
}

// Writes the message for the estimate in column k when it breaks its rule;
// returns whether it passes.
bool estimate_passes(textio::Console& console,
                     const models::ParameterSet& params, int k, int MTYPE) {
  const double value = params.value(k);
  switch (k) {
    case 1:
    case 2:
      // Written as a negated range so that a NaN is refused; 0 and 1 themselves pass.
      if (!(value >= 0.0 && value <= 1.0)) {
        write_text(console, kWaterContentRange);
        return false;
      }
      break;
    case 3:
    case 6:
    case 7:
      if (!(value >= 0.0)) {
        write_text(console, kNotNegative);
        return false;
      }
      break;
    case 4:
      // Only a changed n is tested: after MTYPE went from 5 or 6 to 1-4 the
      // user must still be able to change m and leave.
      if (const textio::Layout* message = n_rule_message(MTYPE, value)) {
        console.write(*message);
        return false;
      }
      break;
    default:
      break;
  }
  // Comes after the column's own rule, so a refused value gets one message only. For column 5,
  // which has no rule of its own, this is the only test.
  if (const auto refusal = real_refusal(value)) {
    write_text(console, *refusal);
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> real_refusal(double value) {
  if (real_fits_control_file(value)) return std::nullopt;
  // Reached only for values that do not fit. The size picks the message: a refused 0.000001 is
  // told about the smallest size, a refused 12000 about the range.
  return std::fabs(value) < 1.0 ? kStoredAsZero : kOutsideFileRange;
}

void EDITNAMES(textio::Console& console, models::ParameterSet& params) {
  constexpr std::string_view kWhere = "the parameter names screen";
  for (;;) {
    textio::CLEARSCREEN(console);
    console.write(kNamesHeading);
    write_names_row(console, params);
    const int k = ask_column(console, kNameColumnQuestion, kWhere);
    // Zero has to be tested before the range check, which would otherwise treat quitting as a
    // wrong column.
    if (k == 0) return;
    if (k < 1 || k > kColumns) {
      console.write(kNameColumnRange);
      continue;  // the screen is drawn again
    }
    for (;;) {
      console.write(kNewName);
      const std::string name =
          decode_text(kNameAnswer, keyboard_line(console, kWhere), 5);
      // The names share one line of KOLA.CTL.
      if (holds_carriage_return(name)) {
        write_text(console, kHoldsReturn);
        continue;
      }
      // A blank answer keeps the old name and still ends the dialogue.
      if (!is_blank(name)) params.name(k) = name;
      return;
    }
  }
}

void EDITVALUES(textio::Console& console, models::ParameterSet& params,
                int MTYPE) {
  constexpr std::string_view kWhere = "the initial estimates screen";
  for (;;) {
    textio::CLEARSCREEN(console);
    console.write(kValuesHeading);
    write_names_row(console, params);
    // As with the names, the first kColumns entries of VALUE are skipped.
    console.write(kValuesRow, std::span(params.VALUE).subspan(kColumns));
    const int k = ask_column(console, kValueColumnQuestion, kWhere);
    if (k == 0) return;
    if (k < 1 || k > kColumns) {
      console.write(kColumnRange);
      continue;
    }
    // The value is stored before it is checked, so an empty answer checks
    // it again, and a failed decode still counts until one succeeds.
    int status = textio::kStatusOk;
    // The only way out of this loop is an estimate that passes. After "abc" a bare Return repeats
    // the error message, because status still holds the failure; "1.5" then clears it and is
    // checked.
    for (;;) {
      console.write(kNewValue);
      const std::string answer =
          decode_text(kValueAnswer, keyboard_line(console, kWhere), 10);
      if (!is_blank(answer)) {
        double value = 0.0;
        const textio::ReadTarget target = &value;
        status = textio::decode(kValueDecode, answer, {&target, 1});
        // A value that breaks its rule stays in params until a later answer replaces it, so the
        // loop must not be left early.
        if (status == textio::kStatusOk) params.value(k) = value;
      }
      textio::REALMSG(console, status);
      if (status != textio::kStatusOk) continue;
      if (estimate_passes(console, params, k, MTYPE)) return;
    }
  }
}

void EDITFLAGS(textio::Console& console, models::ParameterSet& params) {
  constexpr std::string_view kWhere = "the fit flags screen";
  for (;;) {
    textio::CLEARSCREEN(console);
    console.write(kFlagsHeading);
    write_names_row(console, params);
    // INDEX is passed whole, unlike NAME and VALUE, which skip their first kColumns entries.
    console.write(kFlagsRow, params.INDEX);
    const int k = ask_column(console, kFlagColumnQuestion, kWhere);
    if (k == 0) return;
    if (k < 1 || k > kColumns) {
      console.write(kColumnRange);
      continue;
    }
    for (;;) {
      console.write(kNewValue);
      const std::string answer =
          decode_text(kFlagAnswer, keyboard_line(console, kWhere), 5);
      // Unlike in EDITVALUES, a blank answer leaves at once. The flag is stored only after its
      // check, so the old one still stands.
      if (is_blank(answer)) return;
      std::int32_t flag = 0;
      const int status = decode_int(kFlagDecode, answer, flag);
      textio::INTMSG(console, status);
      if (status != textio::kStatusOk) continue;
      // An answer of 2 decodes well but is refused here, and the same column is asked again
      // without redrawing the table.
      if (flag == 0 || flag == 1) {
        params.flag(k) = flag;
        return;
      }
      console.write(kFlagZeroOrOne);
    }
  }
}

}  // namespace frontend
