/*
 * Runs Units against a scripted console and real files, and checks what reaches the screen, the
 * files and the printer. The usual path is to connect a unit, or leave it for its first write to
 * connect, then put a record, close the unit and compare whole files and the whole screen output.
 * Arguments and typed answers are used up in order, so the sequence of writes decides which file
 * each unit gets.
 */
#include "textio/units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/errors.h"
#include "textio/testing.h"

namespace textio {
namespace {

using ::testing::HasSubstr;

const std::string kMissing =
    "File name missing or blank - please enter file name\r\n";
// The leading blank shows which way a record went: a file keeps it, while the console and the
// printer drop it.
const Rendered kRecord{{" REPORT LINE"}};
const std::string kRecordOnDisk = " REPORT LINE\r\n";

class UnitsTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
};

TEST_F(UnitsTest, UnitZeroIsTheConsole) {
  ScriptedConsole screen;
  Units units(screen.console, {});
  // Unit 0 needs no connecting. The screen gets the text without the leading blank and without a
  // line end.
  units.unit(0).put(kRecord);
  EXPECT_EQ(screen.output(), "REPORT LINE");
  EXPECT_TRUE(units.connected(0));
  EXPECT_EQ(units.close(0), std::nullopt);
}

TEST_F(UnitsTest, ConnectedFileIsWrittenFromItsStart) {
  // The old content is 28 bytes and the new record 14, so a file that was not cut at its start
  // would show a leftover tail.
  write_file_bytes("ANSWER.OUT", "an older and longer report\r\n");
  ScriptedConsole screen;
  Units units(screen.console, {});
  EXPECT_FALSE(units.connected(7));
  // The trailing blanks are padding and must not become part of the name, because the file is read
  // back without them.
  EXPECT_EQ(units.connect_file(7, "ANSWER.OUT  "), std::nullopt);
  EXPECT_TRUE(units.connected(7));
  units.unit(7).put(kRecord);
  EXPECT_EQ(units.close(7), std::nullopt);
  EXPECT_FALSE(units.connected(7));
  EXPECT_EQ(file_bytes("ANSWER.OUT"), kRecordOnDisk);
  EXPECT_EQ(units.close(7), std::nullopt);  // closing an unconnected unit
  EXPECT_EQ(screen.output(), "");
}

TEST_F(UnitsTest, CloseReturnsTheWriteError) {
  // A folder that already has the name makes creating the file fail.
  std::filesystem::create_directory("FOLDER");
  ScriptedConsole screen;
  Units units(screen.console, {});
  // The returned error would be that of the file connected before, so it tells nothing about
  // FOLDER. That failure shows in error() and again in close().
  static_cast<void>(units.connect_file(8, "FOLDER"));
  units.unit(8).put(kRecord);
  EXPECT_THAT(units.unit(8).error().value_or(""), HasSubstr("FOLDER"));
  EXPECT_THAT(units.close(8).value_or(""),
              HasSubstr("cannot create file FOLDER: Is a directory"));
}

TEST_F(UnitsTest, ReconnectingClosesTheOldFile) {
  ScriptedConsole screen;
  Units units(screen.console, {});
  static_cast<void>(units.connect_file(5, "RETPLT.OUT"));
  units.unit(5).put(kRecord);
  // The result belongs to RETPLT.OUT, which is closed here. Its bytes are checked while the units
  // still exist, so they cannot come from the destructor's closing.
  EXPECT_EQ(units.connect_file(5, "CONPLT.OUT"), std::nullopt);
  EXPECT_EQ(file_bytes("RETPLT.OUT"), kRecordOnDisk);
}

TEST_F(UnitsTest, PrinterNameConnectsThePrinter) {
  // Without a printer command the printer is the file PRN, which is added to and not started
  // afresh, so EARLIER must survive.
  write_file_bytes("PRN", "EARLIER\r\n");
  ScriptedConsole screen;
  Units units(screen.console, {});
  static_cast<void>(units.connect_printer(7));
  units.unit(7).put(kRecord);
  static_cast<void>(units.connect_file(8, "prn"));  // the device, not a file
  units.unit(8).put({{" SECOND"}});
  EXPECT_EQ(units.close(7), std::nullopt);
  EXPECT_EQ(units.close(8), std::nullopt);
  EXPECT_EQ(file_bytes("PRN"), "EARLIER\r\nREPORT LINE\r\nSECOND\r\n");
}

TEST_F(UnitsTest, PrinterCommandIsUsedWhenGiven) {
  ScriptedConsole screen;
  // The command reads the records from its standard input. PRINTED is read right after close(7),
  // so close must not return before the command has finished writing.
  Units units(screen.console, {}, "sh -c 'cat > PRINTED'");
  static_cast<void>(units.connect_printer(7));
  units.unit(7).put(kRecord);
  EXPECT_EQ(units.close(7), std::nullopt);
  EXPECT_EQ(file_bytes("PRINTED"), "REPORT LINE\r\n");
}

TEST_F(UnitsTest, UnconnectedUnitsTakeTheArgumentsInTurn) {
  ScriptedConsole screen({"TYPED.OUT"});
  Units units(screen.console, {"FIRST.OUT", "SECOND.OUT"});
  units.unit(7).put(kRecord);  // connects unit 7 to FIRST.OUT
  // The unit is connected by now, so this write uses no argument. If each write took one, MORE
  // would land in SECOND.OUT.
  units.unit(7).put({{" MORE"}});
  EXPECT_EQ(units.close(7), std::nullopt);
  units.unit(8).put(kRecord);  // the next argument, for another unit
  EXPECT_EQ(units.close(8), std::nullopt);
  EXPECT_EQ(screen.output(), "");
  units.unit(7).put(kRecord);  // none left: asked on the console
  EXPECT_EQ(units.close(7), std::nullopt);
  EXPECT_EQ(file_bytes("FIRST.OUT"), kRecordOnDisk + " MORE\r\n");
  EXPECT_EQ(file_bytes("SECOND.OUT"), kRecordOnDisk);
  EXPECT_EQ(file_bytes("TYPED.OUT"), kRecordOnDisk);
  EXPECT_EQ(screen.output(), kMissing + "UNIT 7? ");
}

TEST_F(UnitsTest, FileNameQuestion) {
  write_file_bytes("KOLA.CTL", "THE CONTROL FILE\r\n");
  write_file_bytes("SOIL.DAT", "THE DATA FILE\r\n");
  struct Case {
    // The source line of the row, shown by SCOPED_TRACE so that a failure leads to its case.
    int line;
    std::vector<std::string> arguments;
    std::vector<std::string> typed;
    std::string screen;
  };
  const std::string kKolaRefused =
      "File KOLA.CTL is in use by the program - please enter another file "
      "name\r\n";
  // An argument is used up even when it is blank or refused, and the console is asked next. The
  // text before the question tells the reason: the missing-name message for a blank name, the
  // in-use message for a refused one.
  const Case kCases[] = {
      {__LINE__, {}, {"  NAMED.OUT  "}, kMissing + "UNIT 7? "},
      // Asked again while the answer is empty.
      {__LINE__,
       {},
       {"", "   ", "NAMED.OUT"},
       kMissing + "UNIT 7? " + kMissing + "UNIT 7? " + kMissing + "UNIT 7? "},
      // A blank argument is missing too.
      {__LINE__, {"  "}, {"NAMED.OUT"}, kMissing + "UNIT 7? "},
      // The control file and the data file are never overwritten.
      {__LINE__,
       {},
       {"KOLA.CTL", "NAMED.OUT"},
       kMissing + "UNIT 7? " + kKolaRefused + "UNIT 7? "},
      {__LINE__, {"KOLA.CTL"}, {"NAMED.OUT"}, kKolaRefused + "UNIT 7? "},
      {__LINE__,
       {},
       {"./SOIL.DAT", "NAMED.OUT"},
       kMissing + "UNIT 7? " +
           "File ./SOIL.DAT is in use by the program - please enter another "
           "file name\r\n" +
           "UNIT 7? "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Without this, a file left by the previous row could satisfy the check of this one.
    std::filesystem::remove("NAMED.OUT");
    ScriptedConsole screen(c.typed);
    Units units(screen.console, c.arguments);
    // Only the data file is named, padded with blanks, yet ./SOIL.DAT must match it. KOLA.CTL is
    // refused without being listed.
    units.set_refused_names({"SOIL.DAT    "});
    units.unit(7).put(kRecord);
    EXPECT_EQ(units.close(7), std::nullopt);
    EXPECT_EQ(screen.output(), c.screen);
    // Every scripted answer was read, so no row stopped asking early.
    EXPECT_EQ(screen.terminal.remaining(), 0u);
    EXPECT_EQ(file_bytes("NAMED.OUT"), kRecordOnDisk);
  }
  EXPECT_EQ(file_bytes("KOLA.CTL"), "THE CONTROL FILE\r\n");
  EXPECT_EQ(file_bytes("SOIL.DAT"), "THE DATA FILE\r\n");
}

TEST_F(UnitsTest, RefusedNamesAreReplacedPerRun) {
  ScriptedConsole screen({"OLD.DAT"});
  Units units(screen.console, {});
  units.set_refused_names({"OLD.DAT"});
  // The second call drops OLD.DAT from the refused names, so the first typed answer is accepted.
  units.set_refused_names({"NEW.DAT"});
  units.unit(6).put(kRecord);
  EXPECT_EQ(units.close(6), std::nullopt);
  EXPECT_EQ(file_bytes("OLD.DAT"), kRecordOnDisk);
}

// A name connected in this run is refused to an unconnected unit, under any
// name of that file; the next run starts afresh.
TEST_F(UnitsTest, NamesConnectedInTheRunAreRefused) {
  const std::string kInUse =
      " is in use by the program - please enter another file name\r\n";
  // The first two answers are refused and the third is taken by unit 5; the last is kept for unit
  // 6 in the next run.
  ScriptedConsole screen({"./REPORT.OUT", "prn", "PLOT.OUT", "REPORT.OUT"});
  // The command true ends at once and prints nothing, so the printer can be connected without
  // leaving output.
  Units units(screen.console, {"REPORT.OUT"}, "true");
  units.set_refused_names({"SOIL.DAT"});
  EXPECT_EQ(units.connect_file(7, " REPORT.OUT\t"), std::nullopt);
  (void)units.connect_printer(8);
  units.unit(5).put(kRecord);  // the argument, then two typed names refused
  // Refusals repeat the name as it was given. The name prn is refused only because unit 8
  // connected the printer, and its case does not matter.
  EXPECT_EQ(screen.output(), "File REPORT.OUT" + kInUse + "UNIT 5? " +
                                 "File ./REPORT.OUT" + kInUse + "UNIT 5? " +
                                 "File prn" + kInUse + "UNIT 5? ");
  EXPECT_EQ(units.close(5), std::nullopt);
  EXPECT_EQ(file_bytes("PLOT.OUT"), kRecordOnDisk);
  for (int unit : {7, 8}) (void)units.close(unit);

  // A new run also forgets the connected names, so REPORT.OUT is accepted again. The only argument
  // was used up by its refusal above, so the name comes from the console.
  units.set_refused_names({});
  units.unit(6).put(kRecord);
  EXPECT_EQ(units.close(6), std::nullopt);
  EXPECT_EQ(file_bytes("REPORT.OUT"), kRecordOnDisk);
  EXPECT_EQ(screen.terminal.remaining(), 0u);
}

TEST_F(UnitsTest, EndOfInputAtTheQuestionStops) {
  // Two blank answers bring the question back, and the third read meets the end of the input.
  ScriptedConsole screen({"", "  "});
  Units units(screen.console, {});
  try {
    units.unit(7).put(kRecord);
    FAIL() << "no FatalInput";
  } catch (const FatalInput& e) {
    EXPECT_EQ(e.exit_code(), FatalInput::kInputEnded);
    EXPECT_THAT(e.what(), HasSubstr("UNIT 7"));
  }
  EXPECT_EQ(screen.terminal.reads(), 3u);  // asked three times, never more
  // The failed question must not leave the unit half connected.
  EXPECT_FALSE(units.connected(7));
}

}  // namespace
}  // namespace textio
