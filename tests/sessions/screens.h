// Expected console bytes of whole sessions, built from the record layouts:
// CR LF line ends written lazily, ESC [ 2J for the clear screen, and through
// a pipe only the program's own bytes (no echo of the typed lines).
#ifndef KOLA_TESTS_SESSIONS_SCREENS_H_
#define KOLA_TESTS_SESSIONS_SCREENS_H_

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/dialogue_testing.h"

namespace kola_test::screens {

inline const std::string kCrLf = "\r\n";
inline const std::string kClear = "\x1b[2J";

// A record with each text placed from its record column, as the screen
// shows it; the front end's own tests build their screens with it too.
using frontend::testing::row;

// Left-justified in `width` columns (A descriptors of texts shorter than
// their field's text length).
inline std::string pad(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// Right-justified in `width` columns (Iw of a small integer).
inline std::string rj(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') +
         std::string(text);
}
inline std::string i5(int value) { return rj(std::to_string(value), 5); }

// Screen lines joined by CR LF, no line end after the last.
inline std::string lines(const std::vector<std::string>& screen) {
  std::string out;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (i > 0) out += kCrLf;
    out += screen[i];
  }
  return out;
}

// The options menu from its clear screen to its open prompt.
inline std::string menu() {
  return kClear + lines({
                      "********************************************************"
                      "**************",
                      "*                                                       "
                      "             *",
                      "*                      LIST OF PROGRAM OPTIONS          "
                      "             *",
                      "*                                                       "
                      "             *",
                      "********************************************************"
                      "**************",
                      "",
                      "     1:  EDIT CONTROL FILE",
                      "     2:  RUN PROGRAM, OPTION TO PRINT OUTPUT FILE",
                      "     3:  UPDATE FILE AND QUIT TO DOS",
                      "     4:  QUIT TO DOS WITHOUT UPDATE",
                      "     5:  VIEW FILE ON SCREEN OR PERFORM DOS COMMAND",
                      "",
                      "   ENTER SELECTION (1 - 5): ",
                  });
}

// "(/,4X,'SELECTION IS BETWEEN 1 AND 5, TRY AGAIN:',\)" after a typed line.
inline const std::string kMenuAgain =
    kCrLf + "   SELECTION IS BETWEEN 1 AND 5, TRY AGAIN:";

// ENDRUN after a typed line.
inline std::string stop() {
  return kClear + kCrLf + "Stop - Program terminated." + kCrLf;
}

// The pause after a record left open by \ (or on a fresh line): the empty
// record adds nothing visible, the line end comes before the read.
inline const std::string kHitReturnContinued =
    kCrLf + std::string(28, ' ') + "HIT RETURN TO CONTINUE" + kCrLf;
// The pause after an ended line that is still open.
inline const std::string kHitReturnOpen = kCrLf + kHitReturnContinued;

inline const std::string kNotInteger =
    "        You entered a real or a character. Please enter an integer: ";
inline const std::string kNotReal =
    "        You entered a character. Please enter a real: ";

// ---- Listing screens ----

// The seventeen items as the listing screens show them. Reals are given as
// the screen writes them (F5.2, the conductivity F8.2), by hand.
struct Listing {
  std::string infile, outfile, retfile, confile;
  std::string title;
  int mtype = 0, method = 0, mfit = 0, pobs = 0, pall = 0, kiter = 0, maxit = 0;
  std::array<std::string, 7> names;
  std::array<std::string, 7> shown_values;  // "  .07" ... "  106.10"
  std::array<int, 7> flags{};
  std::string shown_w1;  // " 1.00"
  int npts = 0;
};

inline const std::string kListHeader =
    "********************  KOLA : LISTING OF CONTROL FILE  "
    "********************";
inline const std::string kItemQuestion =
    "      ENTER ITEM NUMBER TO BE CHANGED (RETURN FOR NEXT SCREEN): ";

// The listing screen's lines ended by its trailing empty record, then the
// item question "(/,/,1X,T8,'ENTER ITEM NUMBER ...',\)".
inline std::string listing_screen(std::vector<std::string> body) {
  body.insert(body.end(), {"", "", "", kItemQuestion});
  return kClear + lines(body);
}

inline std::string list1(const Listing& s) {
  std::vector<std::string> body = {
      kListHeader,
      row({{1, "  [1]"},
           {8, "OBSERVED DATA FILE NAME"},
           {51, ": " + pad(s.infile, 12)}}),
      row({{1, "  [2]"},
           {8, "OUTPUT FILE NAME"},
           {51, ": " + pad(s.outfile, 12)}}),
      row({{1, "  [3]"},
           {8, "PLOT FILE NAME FOR RETENTION CURVE"},
           {51, ": " + pad(s.retfile, 12)}}),
      row({{1, "  [4]"},
           {8, "PLOT FILE NAME FOR CONDUCTIVITY/DIFFUSIVITY: " +
                   pad(s.confile, 12)}}),
      row({{1, "  [5]"}, {8, "TITLE OF CASE "}, {51, ":"}}),
      row({{12, pad(s.title, 55)}}),
      row({{1, "  [6]"},
           {8, "TYPE OF RETENTION/CONDUCTIVITY MODEL"},
           {51, ":" + i5(s.mtype)}}),
  };
  for (const char* choice :
       {"1. Retention: van Genuchten", "   Conductivity: Mualem",
        "2. Retention: van Genuchten", "   Conductivity: Burdine",
        "3. Retention: van Genuchten with m=1-1/n", "   Conductivity: Mualem",
        "4. Retention: van Genuchten with m=1-2/n", "   Conductivity: Burdine",
        "5. Retention: Brooks & Corey", "   Conductivity: Mualem",
        "6. Retention: Brooks & Corey", "   Conductivity: Burdine"}) {
    body.push_back(row({{10, choice}}));
  }
  return listing_screen(body);
}

inline std::string list2(const Listing& s) {
  std::vector<std::string> body = {
      kListHeader,
      row({{1, "  [7]"},
           {8, "TYPE OF CONDUCTIVITY/DIFFUSIVITY DATA"},
           {65, ":" + i5(s.method)}}),
  };
  for (const char* choice :
       {"1. Conductivity vs. water content",
        "2. As 1 with internal log transformation of conductivity",
        "3. Conductivity vs. pressure head",
        "4. As 3 with internal log transformation of conductivity",
        "5. Diffusivity vs. water content",
        "6. As 5 with internal log transformation of diffusivity"}) {
    body.push_back(row({{10, choice}}));
  }
  body.push_back("");
  body.push_back(
      row({{1, "  [8]"}, {8, "TYPE OF FITTING"}, {65, ":" + i5(s.mfit)}}));
  for (const char* choice :
       {"0. Fitting retention and conductivity/diffusivity data",
        "1. Fitting retention data only",
        "2. Fitting conductivity/diffusivity data only",
        "3. No fitting (forward problem)"}) {
    body.push_back(row({{10, choice}}));
  }
  body.push_back("");
  body.push_back(row({{1, "  [9]"},
                      {8, "PRINT OBSERVED DATA BEFORE FITTING"},
                      {65, ":" + i5(s.pobs)}}));
  body.push_back(row({{12, "(0=Skip;1=Print)"}}));
  body.push_back(row({{1, " [10]"},
                      {8, "PRINT ALL SOIL HYDRAULIC PROPERTIES AFTER FITTING"},
                      {65, ":" + i5(s.pall)}}));
  body.push_back(row({{12, "(0=Skip;1=Print)"}}));
  body.push_back(
      row({{1, " [11]"},
           {8, "PRINT IMPROVED ESTIMATES FOR FITTING PARAMETERS DURING"}}));
  body.push_back(
      row({{8, "FIRST KITER ITERATIONS (KITER)"}, {65, ":" + i5(s.kiter)}}));
  return listing_screen(body);
}

// The seven columns of a LIST3 table row: T25, T33, ... T65 for the first
// six, bars at T31 ... T63 and T70, the seventh from T72.
inline std::string list3_row(std::string_view label,
                             const std::array<std::string, 7>& cells) {
  return row({{2, label},
              {25, cells[0]},
              {31, "|"},
              {33, cells[1]},
              {39, "|"},
              {41, cells[2]},
              {47, "|"},
              {49, cells[3]},
              {55, "|"},
              {57, cells[4]},
              {63, "|"},
              {65, cells[5]},
              {70, "|"},
              {72, cells[6]}});
}

inline std::string list3(const Listing& s) {
  std::array<std::string, 7> names, flags;
  for (int k = 0; k < 7; ++k) {
    names[k] = pad(s.names[k], 5);
    flags[k] = i5(s.flags[k]);
  }
  auto labelled = [](std::string text, std::string_view label) {
    text.replace(6, label.size(), label);  // screen column 7 = T8
    return text;
  };
  std::vector<std::string> body = {
      kListHeader,
      row({{1, " [12]"},
           {8, "MAXIMUM NUMBER OF ITERATIONS "},
           {65, ":" + i5(s.maxit)}}),
      "",
      labelled(list3_row("[13]", names), "PARAMETER NAME"),
      labelled(list3_row("[14]", s.shown_values), "INITIAL ESTIMATE"),
      labelled(list3_row("[15]", flags), "FITTING?"),
      row({{8,
            "   (0 = known parameter; remains constant during parameter "
            "estimation)"}}),
      row({{8, "   (1 = unknown parameter to be fitted to data)"}}),
      "",
      row({{2, "[16]"},
           {8, "WEIGHT OF K/D DATA WITH RESPECT TO WATER CONTENT DATA"},
           {68, ":" + s.shown_w1}}),
      row({{8, "(Default=1.0)"}}),
      row({{2, "[17]"},
           {8, "NUMBER OF  POINTS FOR PRINTING THE FITTED HYDRAULIC FUNCTIONS"},
           {68, ":" + i5(s.npts)}}),
  };
  return listing_screen(body);
}

// "(20X,'ENTER NEW VALUE (RETURN TO QUIT): ',\)" on a fresh line.
inline const std::string kNewValue =
    std::string(19, ' ') + "ENTER NEW VALUE (RETURN TO QUIT): ";
inline const std::string kNewTitle =
    std::string(19, ' ') + "ENTER NEW TITLE (RETURN TO QUIT): ";

// ---- Coefficient tables ----

// "T14,'1',T18,'|',T23,'2', ..." as the second record of each heading.
inline std::string column_numbers() {
  return row({{14, "1"},
              {18, "|"},
              {23, "2"},
              {27, "|"},
              {32, "3"},
              {36, "|"},
              {41, "4"},
              {45, "|"},
              {50, "5"},
              {54, "|"},
              {59, "6"},
              {63, "|"},
              {68, "7"}});
}

// A table row: cells from T11, T20, ... T65 with bars at T18 ... T63; the
// cells are placed at `first` and every nine columns on.
inline std::string table_row(int first,
                             const std::array<std::string, 7>& cells) {
  std::string record;
  auto put = [&record](int column, std::string_view text) {
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (record.size() < at + text.size()) record.resize(at + text.size(), ' ');
    record.replace(at, text.size(), text);
  };
  for (int k = 0; k < 7; ++k) {
    put(first + 9 * k, cells[k]);
    if (k < 6) put(18 + 9 * k, "|");
  }
  return record.substr(1);
}

inline std::string names_row(const std::array<std::string, 7>& names) {
  std::array<std::string, 7> cells;
  for (int k = 0; k < 7; ++k) cells[k] = pad(names[k], 5);
  return table_row(11, cells);
}

}  // namespace kola_test::screens

#endif  // KOLA_TESTS_SESSIONS_SCREENS_H_
