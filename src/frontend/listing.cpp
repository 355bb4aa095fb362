/*
 * Shows the settings on three screens and changes them one numbered item at a time. The caller
 * writes a screen with LIST1, LIST2 or LIST3 and then calls CHANGEITEM; a result other than 0 asks
 * for the same screen again, and 0 for the next. Integers and the weight are checked against their
 * range and against the columns of the control file before they are stored, so a refused entry
 * leaves the old value. The changes stay in memory, and no function here writes KOLA.CTL. Listing
 * can itself change the settings: LIST1 checks the data file name, and LIST3 clears fitting values
 * of a forward problem.
 */
#include "frontend/listing.h"

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontend/checkfile.h"
#include "frontend/coeff_tables.h"
#include "frontend/control_file.h"
#include "frontend/keyboard.h"
#include "textio/console_helpers.h"
#include "textio/layout.h"
#include "textio/reading.h"

namespace frontend {
namespace {

constexpr textio::Layout kHeader{
    "(20('*'),'  KOLA : LISTING OF CONTROL FILE  ',20('*'))"};

// The fourth label needs no tab for its colon: it starts in column 8 and has 43 characters before
// the colon, which therefore lands in column 51 like the others.
constexpr textio::Layout kFileNames{
    "('  [1]',T8,'OBSERVED DATA FILE NAME',T51,': ',A12,/,'  [2]',T8,'OUTPUT "
    "FILE NAME',T51,': ',A12,/,'  [3]',T8,'PLOT FILE NAME FOR RETENTION "
    "CURVE',T51,': ',A12,/,'  [4]',T8,'PLOT FILE NAME FOR "
    "CONDUCTIVITY/DIFFUSIVITY: ',A12)"};
// Shows the first 55 of the title's 60 characters; the rest is kept but not listed.
constexpr textio::Layout kTitle{
    "('  [5]',T8,'TITLE OF CASE ',T51,':',/,T12,A55)"};
constexpr textio::Layout kModel{
    "('  [6]',T8,'TYPE OF RETENTION/CONDUCTIVITY MODEL',T51,':',I5,/,T10,'1. "
    "Retention: van Genuchten',/,T10,'   Conductivity: Mualem',/,T10,'2. "
    "Retention: van Genuchten',/,T10,'   Conductivity: Burdine',/,T10,'3. "
    "Retention: van Genuchten with m=1-1/n',/,T10,'   Conductivity: "
    "Mualem',/,T10,'4. Retention: van Genuchten with m=1-2/n',/,T10,'   "
    "Conductivity: Burdine',/,T10,'5. Retention: Brooks & Corey',/,T10,'   "
    "Conductivity: Mualem',/,T10,'6. Retention: Brooks & Corey',/,T10,'   "
    "Conductivity: Burdine',/)"};

constexpr textio::Layout kDataAndFitting{
    "('  [7]',T8,'TYPE OF CONDUCTIVITY/DIFFUSIVITY DATA',T65,':',I5,/,T10,'1. "
    "Conductivity vs. water content',/,T10,'2. As 1 with internal log "
    "transformation of conductivity',/,T10,'3. Conductivity vs. pressure "
    "head',/,T10,'4. As 3 with internal log transformation of "
    "conductivity',/,T10,'5. Diffusivity vs. water content',/,T10,'6. As 5 "
    "with internal log transformation of diffusivity',/,/,'  [8]',T8,'TYPE OF "
    "FITTING',T65,':',I5,/,T10,'0. Fitting retention and "
    "conductivity/diffusivity data',/,T10,'1. Fitting retention data "
    "only',/,T10,'2. Fitting conductivity/diffusivity data only',/,T10,'3. No "
    "fitting (forward problem)',/)"};
constexpr textio::Layout kPrintOptions{
    "('  [9]',T8,'PRINT OBSERVED DATA BEFORE FITTING',T65,':',I5,/,T12,'(0="
    "Skip;1=Print)',/,' [10]',T8,'PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER "
    "FITTING',T65,':',I5,/,T12,'(0=Skip;1=Print)',/,' [11]',T8,'PRINT "
    "IMPROVED ESTIMATES FOR FITTING PARAMETERS DURING',/,T8,'FIRST KITER "
    "ITERATIONS (KITER)',T65,':',I5,/)"};

constexpr textio::Layout kMaxit{
    "(' [12]',T8,'MAXIMUM NUMBER OF ITERATIONS ',T65,':',I5,/)"};
// This layout and the next two use the same tab stops, so that name, estimate and flag of a
// parameter stand in one column. A change of a stop has to be made in all three.
constexpr textio::Layout kNames{
    "(1X,'[13]',T8,'PARAMETER NAME',T25,A5,T31,'|',T33,A5,T39,'|',T41,A5,T47,"
    "'|',T49,A5,T55,'|',T57,A5,T63,'|',T65,A5,T70,'|',T72,A5)"};
// F5.2 has room for values up to 99.99. The seventh column is wider, so 106.1 appears there as "
// 106.10".
constexpr textio::Layout kEstimates{
    "(1X,'[14]',T8,'INITIAL ESTIMATE',T25,F5.2,T31,'|',T33,F5.2,T39,'|',T41,"
    "F5.2,T47,'|',T49,F5.2,T55,'|',T57,F5.2,T63,'|',T65,F5.2,T70,'|',T72,F8."
    "2)"};
constexpr textio::Layout kFlags{
    "(1X,'[15]',T8,'FITTING?',T25,I5,T31,'|',T33,I5,T39,'|',T41,I5,T47,'|',"
    "T49,I5,T55,'|',T57,I5,T63,'|',T65,I5,T70,'|',T72,I5)"};
constexpr textio::Layout kFlagLegend{
    "(1X,T8,'   (0 = known parameter; remains constant during parameter "
    "estimation)',/,1X,T8,'   (1 = unknown parameter to be fitted to data)',/"
    ")"};
// The colon in column 68 overwrites the last letter of FUNCTIONS.
constexpr textio::Layout kWeightAndPoints{
    "(1X,'[16]',T8,'WEIGHT OF K/D DATA WITH RESPECT TO WATER CONTENT DATA',"
    "T68,':',F5.2,/,T8,'(Default=1.0)',/,1X,'[17]',T8,'NUMBER OF  POINTS FOR "
    "PRINTING THE FITTED HYDRAULIC FUNCTIONS',T68,':',I5,/)"};

// The closing backslash suppresses the line end, so the answer is typed behind the question.
constexpr textio::Layout kItemQuestion{
    "(/,/,1X,T8,'ENTER ITEM NUMBER TO BE CHANGED (RETURN FOR NEXT SCREEN): ',"
    "\\)"};
constexpr textio::Layout kCannotAccept{
    "(1X,T8,'YOUR ENTRY CANNOT BE ACCEPTED.',/,T8,'WOULD YOU LIKE TO TRY "
    "AGAIN? (Y/N)',\\)"};
constexpr textio::Layout kNewTitlePrompt{
    "(20X,'ENTER NEW TITLE (RETURN TO QUIT): ',\\)"};
constexpr textio::Layout kNewValuePrompt{
    "(20X,'ENTER NEW VALUE (RETURN TO QUIT): ',\\)"};
constexpr textio::Layout kWeightPrompt{"(/,1X,T8,'ENTER NEW VALUE: ',\\)"};

// An empty line reads as 0, which CHANGEITEM takes as the wish to go on.
constexpr textio::Layout kItemNumber{"(I5)"};
constexpr textio::Layout kTryAgainAnswer{"(1A)"};
constexpr textio::Layout kAnswer{"(A60)"};
constexpr textio::Layout kIntegerValue{"(I5)"};
constexpr textio::Layout kWeightAnswer{"(A10)"};
// A typed decimal point sets the place, and without one the number is whole: "1.5" gives 1.5 and
// "2" gives 2.
constexpr textio::Layout kWeightValue{"(F10.0)"};

constexpr textio::Layout kOneToSix{
    "(6X,'  Value must be an integer from 1 to 6')"};
constexpr textio::Layout kZeroToThree{
    "(6X,'    Value must be an integer from 0 to 3')"};
constexpr textio::Layout kZeroOrOne{
    "(6X,'    Value must be an integer of 0 or 1')"};
constexpr textio::Layout kPositive{"(6X,'  Value must be a positive integer')"};
constexpr textio::Layout kAboveThree{
    "(6X,'  Value must be an integer greater than 3')"};
// KITER and MAXIT share line 6 of the control file, four columns each.
constexpr textio::Layout kKiterLimit{
    "(6X,'  Value must be an integer from 1 to 9999')"};
constexpr textio::Layout kMaxitLimit{
    "(6X,'  Value must be an integer from 0 to 9999')"};
// KOLA.CTL holds each text on a line of its own.
constexpr textio::Layout kHoldsReturn{
    "(6X,'  Value must not hold a carriage return')"};

constexpr std::string_view kWeightNotNegative =
    "        Input should be a positive number.";

// Completes the message when the input ends: "kola: the keyboard input ended at the listing of the
// control file".
constexpr std::string_view kWhere = "the listing of the control file";

// An integer item of the change dialogue: the range it accepts, its message
// otherwise, and `too_large` for a value in that range that the control file
// cannot hold (nullptr where the range already keeps it out).
struct IntegerItem {
  int item;
  // A pointer to member lets a table row name the field, so one piece of code can store all the
  // integer items.
  int RunSettings::*field;
  int low;
  // Both limits are inclusive. INT_MAX leaves the upper end to the check against the control file.
  int high;
  const textio::Layout* message;
  // For example, 10000 for KITER is within the range of the item but not within its four columns,
  // so this message is shown instead of the first.
  const textio::Layout* too_large;
};

// Five typed columns never exceed NPTS's five in the control file.
constexpr IntegerItem kIntegerItems[] = {
    {6, &RunSettings::MTYPE, 1, 6, &kOneToSix, nullptr},
    {7, &RunSettings::METHOD, 1, 6, &kOneToSix, nullptr},
    {8, &RunSettings::MFIT, 0, 3, &kZeroToThree, nullptr},
    {9, &RunSettings::POBS, 0, 1, &kZeroOrOne, nullptr},
    {10, &RunSettings::PALL, 0, 1, &kZeroOrOne, nullptr},
    {11, &RunSettings::KITER, 1, INT_MAX, &kPositive, &kKiterLimit},
    {12, &RunSettings::MAXIT, 0, INT_MAX, &kPositive, &kMaxitLimit},
    {17, &RunSettings::NPTS, 4, INT_MAX, &kAboveThree, nullptr},
};

// For a text that is complete before it is written, such as a reason that is known only at run
// time; it passes through no layout.
void write_text(textio::Console& console, std::string_view text) {
  textio::Rendered line;
  line.records.push_back(" " + std::string(text));
  console.put(line);
}

// An empty text counts as blank, a tab does not.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// A keyboard line read through a text layout into `length` characters.
std::string read_text(textio::Console& console, const textio::Layout& layout,
                      std::size_t length) {
  const std::string line = keyboard_line(console, kWhere);
  std::string text;
  // The target points at the local text, so decode has to run before the function returns it.
  const textio::ReadTarget target = textio::TextTarget{&text, length};
  (void)textio::decode(layout, line, {&target, 1});  // text fields never fail
  // Makes the length exact whatever the layout delivered; change_setting cuts file names from the
  // result and stores the title as it is.
  text.resize(length, ' ');
  return text;
}

int decode_int(const textio::Layout& layout, std::string_view line,
               std::int32_t& value) {
  const textio::ReadTarget target = &value;
  return textio::decode(layout, line, {&target, 1});
}

// Returns a reference into the settings, so that both the assignment and CHECKFILE act on the
// stored name. The caller has dealt with item 5 before, which leaves item 4 for the default.
std::string& file_name(RunSettings& settings, int item) {
  switch (item) {
    case 1:
      return settings.INFILE;
    case 2:
      return settings.OUTFILE;
    case 3:
      return settings.RETFILE;
    default:
      return settings.CONFILE;
  }
}

// A new integer item needs a row in the table as well as a place in the condition of CHANGEITEM;
// with the condition alone it would change the first row's field.
const IntegerItem& integer_item(int item) {
  for (const IntegerItem& entry : kIntegerItems) {
    if (entry.item == item) return entry;
  }
  return kIntegerItems[0];  // not reached: items 6-12 and 17 are all listed
}

// Items 1 to 12 and 17: a text or an integer typed after the new-value
// prompt; an empty answer changes nothing.
void change_setting(textio::Console& console, RunSettings& settings, int item) {
  // A refused answer leads back to the prompt. The loop ends with a stored value or a blank
  // answer.
  for (;;) {
    console.write(item == 5 ? kNewTitlePrompt : kNewValuePrompt);
    const std::string answer = read_text(console, kAnswer, 60);
    if (is_blank(answer)) return;
    if (item <= 5) {
      // A file name keeps its first 12 characters: "OBSERVATIONS.DAT" becomes "OBSERVATIONS". The
      // check below looks at the cut text, so a carriage return further right does no harm.
      const std::string text = item == 5 ? answer : answer.substr(0, 12);
      if (holds_carriage_return(text)) {
        console.write(kHoldsReturn);
        continue;
      }
      if (item == 5) {
        settings.TITLE = text;
        return;
      }
      std::string& name = file_name(settings, item);
      name = text;
      // Only the observed data file is checked at once. The output names are checked when the run
      // is chosen from the menu.
      if (item == 1) CHECKFILE(console, name, 1);
      return;
    }
    std::int32_t value = 0;
    const int status = decode_int(kIntegerValue, answer, value);
    if (status != textio::kStatusOk) {
      textio::INTMSG(console, status);
      continue;
    }
    const IntegerItem& entry = integer_item(item);
    // The range comes before the column check, so 0 for KITER gets the message of the range and
    // 10000 the one about four columns.
    if (value < entry.low || value > entry.high) {
      console.write(*entry.message);
      continue;
    }
    // Line 6 holds MTYPE to MAXIT in four columns each, line 10 NPTS in five.
    const bool fits =
        item == 17 ? integer_fits_i5(value) : integer_fits_line6(value);
    if (!fits) {
      console.write(entry.too_large ? *entry.too_large : *entry.message);
      continue;
    }
    // Reached after all checks, so the field never holds a refused number, even for a moment.
    settings.*entry.field = value;
    return;
  }
}

// Item 16: the weight W1, 0 or more; a negative value is never stored.
void change_weight(textio::Console& console, RunSettings& settings) {
  for (;;) {
    console.write(kWeightPrompt);
    const std::string answer = read_text(console, kWeightAnswer, 10);
    if (is_blank(answer)) return;
    double value = 0.0;
    const textio::ReadTarget target = &value;
    const int status = textio::decode(kWeightValue, answer, {&target, 1});
    if (status != textio::kStatusOk) {
      textio::REALMSG(console, status);
      continue;
    }
    // Zero passes this test and can be stored.
    if (value < 0.0) {
      write_text(console, kWeightNotNegative);
      continue;
    }
    // Holds a text only when the value is refused; the text is the reason shown to the user.
    if (const auto refusal = real_refusal(value)) {
      write_text(console, *refusal);
      continue;
    }
    settings.W1 = value;
    return;
  }
}

}  // namespace

void LIST1(textio::Console& console, RunSettings& settings) {
  textio::CLEARSCREEN(console);
  // Comes after the clearing, which would wipe out anything it writes, and before the names, so
  // that a name it replaces is listed in its new form.
  CHECKFILE(console, settings.INFILE, 1);
  console.write(kHeader);
  console.write(kFileNames, settings.INFILE, settings.OUTFILE, settings.RETFILE,
                settings.CONFILE);
  console.write(kTitle, settings.TITLE);
  console.write(kModel, settings.MTYPE);
}

void LIST2(textio::Console& console, RunSettings& settings) {
  textio::CLEARSCREEN(console);
  console.write(kHeader);
  console.write(kDataAndFitting, settings.METHOD, settings.MFIT);
  console.write(kPrintOptions, settings.POBS, settings.PALL, settings.KITER);
}

void LIST3(textio::Console& console, RunSettings& settings) {
  textio::CLEARSCREEN(console);
  console.write(kHeader);
  models::ParameterSet& params = settings.params;
  // A change of MFIT to 3 on the second screen takes effect here. The old MAXIT and flags are
  // lost, and setting MFIT back does not restore them. While MFIT is 3, a new value for item 12 or
  // 15 is cleared again as soon as this screen is listed anew.
  if (settings.MFIT == 3) {
    // A forward problem fits nothing; the settings hold that, not only the
    // screen.
    settings.MAXIT = 0;
    params.INDEX.fill(0);
  }
  console.write(kMaxit, settings.MAXIT);
  // NAME and VALUE start with kCoefficients entries that do not belong to this table and are
  // skipped. INDEX has no such part and is passed whole.
  console.write(kNames, std::span(params.NAME).subspan(models::kCoefficients));
  console.write(kEstimates,
                std::span(params.VALUE).subspan(models::kCoefficients));
  console.write(kFlags, params.INDEX);
  console.write(kFlagLegend);
  console.write(kWeightAndPoints, settings.W1, settings.NPTS);
}

// Does not know which screen is shown, so every item number is accepted on each of them: the title
// can be changed from the third screen.
int CHANGEITEM(textio::Console& console, RunSettings& settings) {
  for (;;) {
    console.write(kItemQuestion);
    std::int32_t item = 0;
    // The line is a temporary that lives until decode_int has returned, so passing it on as a view
    // is valid.
    const int status =
        decode_int(kItemNumber, keyboard_line(console, kWhere), item);
    textio::INTMSG(console, status);
    // An unreadable number repeats the question without listing the screen again.
    if (status != textio::kStatusOk) continue;
    if (item == 0) return 0;
    if ((item >= 1 && item <= 12) || item == 17) {
      change_setting(console, settings, item);
      // Returned even if the user left the item unchanged; the screen is then simply listed again.
      return item;
    }
    switch (item) {
      case 13:
        EDITNAMES(console, settings.params);
        return item;
      case 14:
        EDITVALUES(console, settings.params, settings.MTYPE);
        return item;
      case 15:
        EDITFLAGS(console, settings.params);
        return item;
      case 16:
        change_weight(console, settings);
        return item;
      default:
        break;
    }
    // Reached by numbers outside 0 to 17, such as 18 or -1. Y repeats the question below the
    // present screen.
    console.write(kCannotAccept);
    const std::string answer = read_text(console, kTryAgainAnswer, 1);
    // The item cannot be 0 here, so the caller does not take this return for a wish to go on.
    if (answer != "Y" && answer != "y") return item;  // listed again
  }
}

}  // namespace frontend
