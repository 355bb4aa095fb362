/*
 * Takes each case's flags through the calls the command line needs: apply_fix, apply_free or
 * apply_start changes one FitSettings per flag, and the first message ends the chain. When no flag
 * was refused, settings_refusal judges the combined result, since a rule such as "no start for a
 * fixed coefficient" depends on more than one flag. The model names are checked on their own, by a
 * round trip from MTYPE to name and back.
 */
#include "batch/fit_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace batch {
namespace {

// Each case: the flags given, in order (--fix, --free, --start as "fix:",
// "free:", "start:"), and the message, empty when they are usable.
TEST(FitSettings, FlagsAndTheirMessages) {
  struct Case {
    int line;
    int MTYPE;
    std::vector<std::string> flags;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, 3, {"fix:l=0.5", "free:Ks", "start:n=1.4"}, ""},
      {__LINE__, 1, {"free:m", "start:m=0.3"}, ""},
      {__LINE__, 3, {"fix:x=1"},
       "--fix 'x=1': 'x' is not a coefficient (theta_r, theta_s, alpha, n, m, "
       "l, Ks)"},
      {__LINE__, 3, {"fix:l"}, "--fix 'l': expected NAME=VALUE"},
      {__LINE__, 3, {"fix:l=0,5"}, "--fix 'l=0,5': '0,5' is not a number"},
      {__LINE__, 3, {"start:n=nan"}, "--start 'n=nan': 'nan' is not a number"},
      {__LINE__, 3, {"free:ks"},
       "--free 'ks': 'ks' is not a coefficient (theta_r, theta_s, alpha, n, "
       "m, l, Ks)"},
      {__LINE__, 3, {"fix:l=1", "free:l"}, "l is given both --fix and --free"},
      {__LINE__, 3, {"free:l", "fix:l=1"}, "l is given both --fix and --free"},
      {__LINE__, 3, {"free:m"},
       "m follows from n under --model vg-mualem; a vg-free model fits m"},
      {__LINE__, 5, {"start:m=1"},
       "m is 1 under --model bc-mualem; a vg-free model fits m"},
      {__LINE__, 3, {"fix:Ks=10", "start:Ks=3"},
       "Ks is fixed by --fix; --start does not apply to it"},
      {__LINE__, 3, {"start:theta_r=0"},
       "--start theta_r=0: a free coefficient cannot start at exactly 0 (the "
       "fit would be abandoned)"},
      {__LINE__, 3, {"free:l", "start:l=0"},
       "--start l=0: a free coefficient cannot start at exactly 0 (the fit "
       "would be abandoned)"},
      {__LINE__, 3, {"start:l=0"}, ""},  // l is fixed: 0 is a value like any
  };
  for (const Case& c : kCases) {
    // Every row fails at the same EXPECT_EQ below, so the trace names the row by its line in the
    // table.
    SCOPED_TRACE(c.line);
    FitSettings s;
    s.MTYPE = c.MTYPE;
    std::optional<std::string> error;
    for (const std::string& flag : c.flags) {
      const std::size_t colon = flag.find(':');
      const std::string kind = flag.substr(0, colon);
      const std::string value = flag.substr(colon + 1);
      error = kind == "fix"    ? apply_fix(s, value)
              : kind == "free" ? apply_free(s, value)
                               : apply_start(s, value);
      // Without this stop the next apply call would overwrite error, and the message of the
      // refused flag would be lost.
      if (error) break;
    }
    if (!error) error = settings_refusal(s);
    EXPECT_EQ(error.value_or(""), c.want);
  }
}

TEST(FitSettings, ModelNamesAreMtypeOneToSix) {
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    EXPECT_EQ(parse_model(model_name(MTYPE)), MTYPE);
  }
  // Four of the six names begin with "vg"; a shared beginning must not select one of them.
  EXPECT_FALSE(parse_model("vg").has_value());
}

}  // namespace
}  // namespace batch
