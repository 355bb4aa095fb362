// File names and files that used to cost data or hang the program, through
// the real executable in a scratch folder: names with leading blanks or
// tabs, names of one file that look different, unconnected plot units,
// symbolic links, special files, lines without line ends, the data-file
// messages, and control bytes from KOLA.CTL on the console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hardening_support.h"
#include "hollern_fixture.h"
#include "kola_process.h"
#include "sessions/screens.h"

namespace {

namespace fs = std::filesystem;
using hollern::ControlFile;
using hollern::joined;
using hollern::kPastListing;
using hollern::kQuit;
using kola_test::ProcessResult;
using kola_test::ScratchFolder;
using namespace kola_test::screens;

const std::string kOriginalControl = ControlFile().text();

ProcessResult run_kola_in(const fs::path& folder,
                          const std::vector<std::string>& keys,
                          std::vector<std::string> args = {}) {
  kola_test::ProcessOptions options = hollern::options_in(folder, keys);
  options.args = std::move(args);
  return kola_test::run_kola(options);
}

// A folder with the example's data file and `control` as KOLA.CTL.
void prepare(const ScratchFolder& folder, const std::string& control) {
  folder.write("HOLLERN.DAT", hollern::data());
  folder.write("KOLA.CTL", control);
}

std::string ten_line_ends() {
  std::string out;
  for (int i = 0; i < 10; ++i) out += kCrLf;
  return out;
}

// ---- Case 1: a leading blank or tab in a file name ----

// The name that is checked is the name that is opened: " KOLA.CTL" as the
// output file is taken as KOLA.CTL, found to exist, and replaced by the
// fallback, from a hand-edited KOLA.CTL, the change dialogue and the
// creation dialogue alike. KOLA.CTL keeps the text as typed.
TEST(LeadingBlankOrTab, NameIsCheckedAsItIsOpened) {
  const std::vector<std::string> kCreate = {
      "HOLLERN.DAT", " KOLA.CTL", "RETPLT.OUT", "CONPLT.OUT", "HOLLERN CLAY",
      "3",           "4",         "0",          "1",          "1",
      "5",           "20",        "WCR",        "WCS",        "ALPHA",
      "N",           "M",         "L",          "KS",         ".0",
      ".55",         ".05",       "1.08",       "0",          ".5",
      "1500",        "0",         "1",          "1",          "1",
      "0",           "0",         "1",          "1",          "20"};
  struct Case {
    int line;
    int item;              // 2 to 4, in KOLA.CTL or typed
    std::string name;      // as found there
    bool typed;            // in the change dialogue; else in KOLA.CTL
    bool created;          // in the creation dialogue (item 2 only)
    const char* fallback;  // the file that gets the output instead
  };
  const Case kCases[] = {
      {__LINE__, 2, " KOLA.CTL", false, false, "KOLA.OUT"},
      {__LINE__, 3, "\tHOLLERN.DAT", false, false, "RETPLT.OUT"},
      {__LINE__, 4, " \tKOLA.CTL", false, false, "CONPLT.OUT"},
      {__LINE__, 2, " KOLA.CTL", true, false, "KOLA.OUT"},
      {__LINE__, 3, "\tHOLLERN.DAT", true, false, "RETPLT.OUT"},
      {__LINE__, 2, " KOLA.CTL", false, true, "KOLA.OUT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    ControlFile control;
    if (!c.typed) control.with(c.item, c.name);
    if (c.created) {
      folder.write("HOLLERN.DAT", hollern::data());
    } else {
      prepare(folder, control.text());
    }
    std::vector<std::string> change;
    if (c.typed) change = {std::to_string(c.item), c.name};
    const std::vector<std::string> keys =
        joined({c.created ? kCreate : std::vector<std::string>{},
                change,
                kPastListing,
                {"2", "", "F"},
                kQuit});
    const ProcessResult run = run_kola_in(folder.path(), keys);
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    EXPECT_EQ(folder.read("HOLLERN.DAT"), hollern::data());
    const std::string saved = folder.read("KOLA.CTL");
    if (c.created) {
      EXPECT_EQ(saved.substr(0, 28), "HOLLERN.DAT \r\n KOLA.CTL   \r\n");
    } else {
      EXPECT_EQ(saved, control.text());
    }
    EXPECT_FALSE(folder.read(c.fallback).empty()) << c.fallback;
    // The next start reads KOLA.CTL as before.
    const ProcessResult next = run_kola_in(folder.path(), {"", "", "", "4"});
    EXPECT_TRUE(next.exited_with(0)) << hollern::describe(next);
  }
}

// ---- Case 2: names of one file that look different ----

TEST(NamesOfOneFile, AreGivenToTwoFilesAndNothingIsWritten) {
  struct Case {
    int line;
    std::vector<std::pair<int, std::string>> names;  // KOLA.CTL line, name
    const char* copy;       // a copy of the data file, or nullptr
    const char* folder;     // made in the working folder, or nullptr
    const char* hard_link;  // made a hard link of the data file, or nullptr
    const char* symlink;    // made a link to the data file, or nullptr
    std::vector<std::string> existing;  // output files there before
    int pauses;        // "already exists" pauses before the check
    const char* told;  // the name the collision message gives
  };
  const Case kCases[] = {
      // The data file under the name the report falls back to.
      {__LINE__,
       {{1, "./KOLA.OUT"}},
       "KOLA.OUT",
       nullptr,
       nullptr,
       nullptr,
       {"HOLLERN.OUT"},
       1,
       "KOLA.OUT"},
      {__LINE__,
       {{3, "P.OUT"}, {4, "./P.OUT"}},
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       {},
       0,
       "P.OUT"},
      {__LINE__,
       {{2, "R.OUT"}, {3, "sub/../R.OUT"}},
       nullptr,
       "sub",
       nullptr,
       nullptr,
       {},
       0,
       "R.OUT"},
      // A hard link to the data file under the report's fallback name.
      {__LINE__,
       {},
       nullptr,
       nullptr,
       "KOLA.OUT",
       nullptr,
       {"HOLLERN.OUT"},
       1,
       "KOLA.OUT"},
      // A symbolic link to the data file under a plot's fallback name.
      {__LINE__,
       {{3, "OLD.RET"}},
       nullptr,
       nullptr,
       nullptr,
       "RETPLT.OUT",
       {"OLD.RET"},
       1,
       "RETPLT.OUT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    ControlFile control;
    for (const auto& [line, name] : c.names) control.with(line, name);
    prepare(folder, control.text());
    if (c.copy != nullptr) folder.write(c.copy, hollern::data());
    for (const std::string& name : c.existing) {
      folder.write(name, "AN EARLIER FILE\r\n");
    }
    if (c.folder != nullptr) fs::create_directory(folder.path() / c.folder);
    if (c.hard_link != nullptr) {
      ASSERT_EQ(::link((folder.path() / "HOLLERN.DAT").c_str(),
                       (folder.path() / c.hard_link).c_str()),
                0);
    }
    if (c.symlink != nullptr) {
      ASSERT_EQ(::symlink("HOLLERN.DAT", (folder.path() / c.symlink).c_str()),
                0);
    }
    const std::vector<std::string> pauses(static_cast<std::size_t>(c.pauses),
                                          "");
    const ProcessResult run = run_kola_in(
        folder.path(), joined({kPastListing, {"2"}, pauses, kQuit}));
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    EXPECT_NE(run.out.find(std::string("FILE NAME ") + c.told +
                           " IS GIVEN TO TWO FILES.  CHANGE ONE OF THEM"),
              std::string::npos)
        << hollern::describe(run);
    EXPECT_EQ(run.out.find("SEND OUTPUT"), std::string::npos);
    EXPECT_EQ(folder.read("HOLLERN.DAT"), hollern::data());
    for (const char* data : {c.copy, c.hard_link}) {
      if (data != nullptr) {
        EXPECT_EQ(folder.read(data), hollern::data());
      }
    }
    EXPECT_EQ(folder.read("KOLA.CTL"), control.text());
  }
}

// ---- Case 3: unconnected plot units ----

// A blank plot file name: the plot unit takes the next argument, or asks.
// The report's file, the other plot's file, and any file connected in this
// run are refused as KOLA.CTL and the data file are.
TEST(UnconnectedPlotUnit, RefusesTheFilesOfTheRun) {
  const std::string kBlank(12, ' ');
  struct Case {
    int line;
    std::vector<std::pair<int, std::string>> names;
    std::string answer;              // to the destination question
    std::vector<std::string> args;   // the command line
    std::vector<std::string> typed;  // at the UNIT questions
    const char* refused;             // the name refused
    const char* report;              // the file holding the report
    std::vector<const char*> plots;  // files holding a plot
  };
  const Case kCases[] = {
      {__LINE__,
       {{3, kBlank}},
       "F",
       {"HOLLERN.OUT"},
       {"MYRET.OUT"},
       "HOLLERN.OUT",
       "HOLLERN.OUT",
       {"MYRET.OUT", "CONPLT.OUT"}},
      {__LINE__,
       {{3, kBlank}, {4, kBlank}},
       "F",
       {"A.OUT", "A.OUT"},
       {"B.OUT"},
       "A.OUT",
       "HOLLERN.OUT",
       {"A.OUT", "B.OUT"}},
      // The report unit itself unconnected: it takes the argument first.
      {__LINE__,
       {{3, kBlank}},
       "X",
       {"REP.OUT", "REP.OUT"},
       {"MYRET.OUT"},
       "REP.OUT",
       "REP.OUT",
       {"MYRET.OUT", "CONPLT.OUT"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    ControlFile control;
    for (const auto& [line, name] : c.names) control.with(line, name);
    prepare(folder, control.text());
    const ProcessResult run = run_kola_in(
        folder.path(), joined({kPastListing, {"2", c.answer}, c.typed, kQuit}),
        c.args);
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    EXPECT_NE(run.out.find(std::string("File ") + c.refused +
                           " is in use by the program - please enter another "
                           "file name"),
              std::string::npos)
        << hollern::describe(run);
    const std::string report = folder.read(c.report);
    EXPECT_TRUE(hollern::whole_report(report)) << c.report;
    for (const char* plot : c.plots) {
      const std::string text = folder.read(plot);
      EXPECT_FALSE(text.empty()) << plot;
      EXPECT_EQ(text.find("END OF PROBLEM"), std::string::npos) << plot;
    }
    if (c.plots.size() == 2) {
      EXPECT_NE(folder.read(c.plots[0]), folder.read(c.plots[1]));
    }
  }
}

// ---- Case 4: symbolic links ----

// kola runs in `work`; the links lead out of it. A link counts as existing,
// no link is written through, and the printer's link is followed.
TEST(SymbolicLinks, AreNeverWrittenThroughButThePrinters) {
  struct Case {
    int line;
    const char* link;    // in the working folder
    const char* target;  // relative to it
    std::vector<std::pair<int, std::string>> names;
    std::vector<std::string> existing;
    std::vector<std::string> keys;  // after the listing
    std::string told;               // on the screen
  };
  const std::string kRefused = ": Is a symbolic link, which is not followed";
  const Case kCases[] = {
      // A dangling link as the output file: taken as existing.
      {__LINE__,
       "L.OUT",
       "../ESCAPE.OUT",
       {{2, "L.OUT"}},
       {},
       {"2", "", "F"},
       "OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT"},
      // A link at each fallback name.
      {__LINE__,
       "KOLA.OUT",
       "../VICTIM",
       {},
       {"HOLLERN.OUT"},
       {"2", "", "F"},
       "cannot create file KOLA.OUT" + kRefused},
      {__LINE__,
       "RETPLT.OUT",
       "../VICTIM",
       {},
       {},
       {"2", "", "F"},
       "cannot create file RETPLT.OUT" + kRefused},
      {__LINE__,
       "CONPLT.OUT",
       "../ESCAPE.OUT",
       {},
       {},
       {"2", "", "F"},
       "cannot create file CONPLT.OUT" + kRefused},
      // PRN leads to the printer: followed.
      {__LINE__, "PRN", "../PRINTED", {}, {}, {"2", "P"}, "SEND OUTPUT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directory(work);
    scratch.write("VICTIM", "KEEP\r\n");
    ControlFile control;
    for (const auto& [line, name] : c.names) control.with(line, name);
    textio::write_file_bytes(work / "HOLLERN.DAT", hollern::data());
    textio::write_file_bytes(work / "KOLA.CTL", control.text());
    for (const std::string& name : c.existing) {
      textio::write_file_bytes(work / name, "AN EARLIER FILE\r\n");
    }
    ASSERT_EQ(::symlink(c.target, (work / c.link).c_str()), 0);
    const ProcessResult run =
        run_kola_in(work, joined({kPastListing, c.keys, kQuit}));
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    EXPECT_EQ(scratch.read("VICTIM"), "KEEP\r\n");
    EXPECT_FALSE(scratch.exists("ESCAPE.OUT"));
    EXPECT_NE(run.out.find(c.told), std::string::npos)
        << hollern::describe(run);
    if (std::string(c.link) == "PRN") {
      // Printed: column 1 is carriage control.
      EXPECT_NE(scratch.read("PRINTED").find("    END OF PROBLEM"),
                std::string::npos);
      EXPECT_EQ(run.out.find("NOT COMPLETE"), std::string::npos);
    }
    struct stat info {};
    ASSERT_EQ(::lstat((work / c.link).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
}

// A KOLA.CTL that is a link is updated where it leads, through a temporary
// file in that file's own folder; the link stays a link.
TEST(SymbolicLinks, ControlFileLinkIsUpdatedWhereItLeads) {
  ScratchFolder scratch;
  const fs::path work = scratch.path() / "work";
  const fs::path conf = scratch.path() / "conf";
  fs::create_directory(work);
  fs::create_directory(conf);
  textio::write_file_bytes(work / "HOLLERN.DAT", hollern::data());
  textio::write_file_bytes(conf / "REAL.CTL", kOriginalControl);
  ASSERT_EQ(::symlink("../conf/REAL.CTL", (work / "KOLA.CTL").c_str()), 0);
  // Item 12 set to 7, then option 3.
  const ProcessResult run = run_kola_in(work, {"", "", "12", "7", "", "3"});
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  struct stat info {};
  ASSERT_EQ(::lstat((work / "KOLA.CTL").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(
      textio::file_bytes(conf / "REAL.CTL"),
      ControlFile().with(6, "    3    4    0    1    1    5    7").text());
  EXPECT_EQ(hardening::file_names(conf), std::vector<std::string>{"REAL.CTL"});
  EXPECT_EQ(hardening::file_names(work),
            (std::vector<std::string>{"HOLLERN.DAT", "KOLA.CTL"}));
}

// ---- Case 7: special files ----

// A FIFO wherever a file is read or written: refused at once with the
// reason, never waited on. Each session ends by itself within seconds.
TEST(SpecialFiles, FifoIsRefusedWithoutWaiting) {
  const std::string kFifo = ": Is a FIFO (named pipe), not a regular file";
  struct Case {
    int line;
    const char* fifo;
    std::vector<std::string> existing;
    std::vector<std::string> keys;
    int exit_code;
    std::string told;  // on the screen (or standard error, exit 2)
  };
  const Case kCases[] = {
      {__LINE__,
       "HOLLERN.DAT",
       {},
       {"2"},
       0,
       "cannot open file HOLLERN.DAT" + kFifo},
      {__LINE__, "KOLA.CTL", {}, {}, 2, "kola: cannot read KOLA.CTL" + kFifo},
      {__LINE__,
       "KOLA.OUT",
       {"HOLLERN.OUT"},
       {"2", "", "F"},
       0,
       "cannot create file KOLA.OUT" + kFifo},
      {__LINE__,
       "RETPLT.OUT",
       {},
       {"2", "", "F"},
       0,
       "cannot create file RETPLT.OUT" + kFifo},
      {__LINE__, "PRN", {}, {"2", "P"}, 0, "cannot open file PRN" + kFifo},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    prepare(folder, kOriginalControl);
    for (const std::string& name : c.existing) {
      folder.write(name, "AN EARLIER FILE\r\n");
    }
    fs::remove(folder.path() / c.fifo);
    ASSERT_EQ(::mkfifo((folder.path() / c.fifo).c_str(), 0600), 0);
    kola_test::ProcessOptions options = hollern::options_in(
        folder.path(), joined({kPastListing, c.keys, kQuit}),
        std::chrono::milliseconds(5000));
    const ProcessResult run = kola_test::run_kola(options);
    EXPECT_FALSE(run.timed_out) << hollern::describe(run);
    EXPECT_TRUE(run.exited_with(c.exit_code)) << hollern::describe(run);
    const std::string& told = c.exit_code == 2 ? run.err : run.out;
    EXPECT_NE(told.find(c.told), std::string::npos) << hollern::describe(run);
  }
}

// ---- Case 6: lines without line ends ----

// kola under an address-space limit far below the file's size (not under
// the sanitizers, which reserve much more address space of their own).
ProcessResult run_with_memory_limit(const fs::path& folder,
                                    const std::vector<std::string>& keys) {
  kola_test::ProcessOptions options = hollern::options_in(folder, keys);
  const std::string limit =
      kola_test::time_limit_scale() == 1 ? "ulimit -v 400000; " : "";
  options.args = {"-c", limit + "exec \"$0\"",
                  kola_test::kola_executable().string()};
  return kola_test::run_process("/bin/sh", options);
}

// 256 MiB of NUL bytes and no line end (a sparse file: no disk is used).
void write_endless_line(const fs::path& file) {
  textio::write_file_bytes(file, "");
  fs::resize_file(file, std::uintmax_t{256} << 20);
}

TEST(LinesWithoutLineEnds, KeepMemoryBounded) {
  {
    SCOPED_TRACE("the data file: one bounded title line, then its end");
    ScratchFolder folder;
    prepare(folder, kOriginalControl);
    write_endless_line(folder.path() / "HOLLERN.DAT");
    const ProcessResult run = run_with_memory_limit(
        folder.path(), joined({kPastListing, {"2", "F"}, kQuit}));
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    // No observations: a forward problem with the property table.
    const std::string report = folder.read("HOLLERN.OUT");
    EXPECT_TRUE(hollern::whole_report(report));
    EXPECT_NE(report.find("SOIL HYDRAULIC PROPERTIES"), std::string::npos);
  }
  {
    SCOPED_TRACE("KOLA.CTL: its first line is all of it");
    ScratchFolder folder;
    prepare(folder, "");
    write_endless_line(folder.path() / "KOLA.CTL");
    const ProcessResult run = run_with_memory_limit(folder.path(), {"4"});
    EXPECT_TRUE(run.exited_with(2)) << hollern::describe(run);
    EXPECT_NE(run.err.find("kola: cannot read KOLA.CTL: it ended early at "
                           "line 2"),
              std::string::npos)
        << hollern::describe(run);
  }
}

// ---- Case 11: the data-file messages ----

// A data file that exists but cannot be read: the program's message, and
// the system's reason on the next line.
TEST(DataFileMessages, ReasonFollowsCannotFind) {
  ScratchFolder folder;
  prepare(folder, kOriginalControl);
  fs::remove(folder.path() / "HOLLERN.DAT");
  fs::create_directory(folder.path() / "HOLLERN.DAT");
  const ProcessResult run =
      run_kola_in(folder.path(), joined({kPastListing, {"2"}, kQuit}));
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  const std::string indent(13, ' ');
  EXPECT_NE(run.out.find(kClear + ten_line_ends() + indent +
                         "CANNOT FIND INPUT FILE.  SPECIFY AN EXISTING INPUT "
                         "FILE" +
                         kCrLf + indent +
                         "cannot open file HOLLERN.DAT: Is a directory" +
                         kHitReturnOpen),
            std::string::npos)
      << hollern::describe(run);
}

// The bad line is cut to end by column 80 with "...".
TEST(DataFileMessages, LongBadLineEndsByColumnEighty) {
  ScratchFolder folder;
  prepare(folder, kOriginalControl);
  folder.write("HOLLERN.DAT", "SYNTHETIC\r\n10 .40 1\r\n1 2 " +
                                  std::string(100000, 'X') + "\r\n");
  const ProcessResult run =
      run_kola_in(folder.path(), joined({kPastListing, {"2"}, kQuit}));
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  const std::string indent(13, ' ');
  const std::string shown = "1 2 " + std::string(47, 'X') + "...";
  ASSERT_EQ((indent + "LINE      3: " + shown).size(), 80u);
  EXPECT_NE(
      run.out.find(kClear + ten_line_ends() + indent +
                   "CANNOT READ THE OBSERVED DATA FILE HOLLERN.DAT" + kCrLf +
                   indent + "LINE      3: " + shown + kCrLf + indent +
                   "IS NOT A RECORD OF NUMBERS; THE ANALYSIS IS NOT RUN" +
                   kHitReturnOpen),
      std::string::npos)
      << hollern::describe(run);
  EXPECT_LT(run.out.size(), 20000u);
}

// The report of the example, run with `data` as its data file.
std::string report_of(const std::string& data, const std::string& control) {
  ScratchFolder folder;
  prepare(folder, control);
  folder.write("HOLLERN.DAT", data);
  const ProcessResult run =
      run_kola_in(folder.path(), joined({kPastListing, {"2", "F"}, kQuit}));
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  return folder.read("HOLLERN.OUT");
}

// A DOS end-of-file mark as the last byte, or alone on the last line, ends
// the file: the report is the report without it.
TEST(DataFileMessages, DosEndOfFileMarkEndsTheFile) {
  const std::string plain = report_of(hollern::data(), kOriginalControl);
  ASSERT_TRUE(hollern::whole_report(plain));
  for (const char* mark : {"\x1a", "\x1a\r\n"}) {
    SCOPED_TRACE(kola_test::visible(mark));
    EXPECT_EQ(report_of(hollern::data() + mark, kOriginalControl), plain);
  }
}

// After exactly 10000 records the limit line is written only when a further
// readable record was left unread.
TEST(DataFileMessages, RecordsLimitOnlyForAReadableRecordLeft) {
  const std::string kLimit =
      "     ONLY THE FIRST 10000 RECORDS OF THE DATA FILE ARE USED";
  // No fit (MAXIT 0): only the reading matters.
  const std::string control =
      ControlFile().with(6, "    3    4    0    0    1    5    0").text();
  std::string records = "SYNTHETIC\r\n";
  for (int i = 0; i < 10000; ++i) records += "10 .40 1\r\n";
  struct Case {
    int line;
    const char* after;
    bool told;
  };
  const Case kCases[] = {
      {__LINE__, "END OF DATA\r\n", false},
      {__LINE__, "1 2 X\r\n", false},
      {__LINE__, "", false},
      {__LINE__, "100 .30 1\r\n", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string report = report_of(records + c.after, control);
    ASSERT_TRUE(hollern::whole_report(report));
    EXPECT_EQ(report.find(kLimit) != std::string::npos, c.told);
  }
}

// ---- Case 12: control bytes from KOLA.CTL ----

// Every escape byte on the screen begins a clear screen of the program's
// own; no other control byte but CR, LF and form feed, no C1 control.
std::optional<std::string> stray_control(const std::string& screen) {
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const auto c = static_cast<unsigned char>(screen[i]);
    if (c == 0x1b && screen.compare(i, 4, kClear) == 0) continue;
    if (c == '\r' || c == '\n' || c == '\f') continue;
    const bool c1 = c == 0xc2 && i + 1 < screen.size() &&
                    static_cast<unsigned char>(screen[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(screen[i + 1]) <= 0x9f;
    if (c < 0x20 || c == 0x7f || c1) {
      return hardening::printable(screen.substr(i > 40 ? i - 40 : 0, 80));
    }
  }
  return std::nullopt;
}

TEST(ControlBytes, FromTheControlFileShowAsQuestionMarks) {
  // The title retitles the terminal and clears it; the names hold a bell, a
  // tab and a C1 control (CSI); UTF-8 letters and a code-page byte stay.
  const std::string title =
      pad("\x1b]0;OWNED\x07 \x1b[2J S\xc3\xb6"
          "den \x84 LEHM",
          60);
  const std::string names = "WCR\x1b WCS  ALPH\x07N    M    L    K\xc2\x9bS ";
  const ControlFile control = ControlFile()
                                  .with(3, "RET\x07.OUT")
                                  .with(4, "CON\tC.OUT")
                                  .with(5, title)
                                  .with(7, names);
  ScratchFolder folder;
  prepare(folder, control.text());
  // The listing, the command screen (nothing run), a run, and option 3.
  const ProcessResult run = run_kola_in(
      folder.path(), joined({kPastListing, {"5", "", "", "n", "2", "F", "3"}}));
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  EXPECT_EQ(stray_control(run.out), std::nullopt);
  EXPECT_NE(run.out.find(pad("?]0;OWNED? ?[2J S\xc3\xb6"
                             "den \x84 LEHM",
                             55)),
            std::string::npos)
      << hollern::describe(run);
  EXPECT_NE(run.out.find("PLOT FILE FOR RETENTION CURVE         : RET?.OUT"),
            std::string::npos);
  EXPECT_NE(run.out.find("PLOT FILE FOR CONDUCTIVITY/DIFFUSIVITY: CON C.OUT"),
            std::string::npos);
  EXPECT_NE(run.out.find("WCR?  |"), std::string::npos);
  EXPECT_NE(run.out.find("K?S"), std::string::npos);
  // Files keep the bytes (the run changed only the coefficients, line 8).
  const std::string saved = folder.read("KOLA.CTL");
  const std::string before = control.text();
  const std::size_t names_end = before.find(names) + names.size();
  EXPECT_EQ(saved.substr(0, names_end), before.substr(0, names_end));
  EXPECT_NE(folder.read("HOLLERN.OUT").find("\x1b]0;OWNED\x07"),
            std::string::npos);
  EXPECT_FALSE(folder.read("RET\x07.OUT").empty());
}

}  // namespace
