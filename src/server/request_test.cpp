/*
 * Checks how request text becomes a FitCall or a refusal, and how a file name becomes a sample id.
 * The refusals and the names are tables run through one loop, and the accepted request is a single
 * text that sets many keys at once. Everything goes through the public functions, so the helpers
 * for units and coefficients are tested by way of parse_fit_call.
 */
#include "server/request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace server {
namespace {

TEST(ParseFitCall, RefusesWhatItCannotUseAndSaysWhere) {
  struct Case {
    // Filled with __LINE__, so that a failure inside the loop names the table row it came from.
    int line;
    std::string body;
    const char* where;
    // Matched as a substring, so a row can quote the telling words alone.
    const char* message;  // a part of it
  };
  // Rows about other keys carry an empty data text, so that a missing "data" cannot be the cause
  // of the refusal. The unclosed object is 12 bytes long, and its error is placed one past the
  // end, at byte 13. The last row is well-formed JSON, so its message shows that the depth test
  // came before the parse.
  const Case kCases[] = {
      {__LINE__, "", "", "not JSON"},
      {__LINE__, "{\"data\": \"x\"", "", "not JSON: at byte 13"},
      {__LINE__, "[1]", "", "must be a JSON object"},
      {__LINE__, "{}", "data", "has no data"},
      {__LINE__, "{\"data\": 5}", "data", "data must be a string, not number"},
      {__LINE__, "{\"data\": \"\", \"model\": \"vg\"}", "model",
       "unknown model 'vg'"},
      {__LINE__, "{\"data\": \"\", \"model\": null}", "model",
       "must be a string, not null"},
      {__LINE__, "{\"data\": \"\", \"W1\": \"1\"}", "W1",
       "W1 must be a number, not string"},
      {__LINE__, "{\"data\": \"\", \"W1\": -1}", "W1", "W1 must be above 0"},
      {__LINE__, "{\"data\": \"\", \"MAXIT\": 2.5}", "MAXIT", "whole number"},
      {__LINE__, "{\"data\": \"\", \"MAXIT\": 100000}", "MAXIT", "0 to 1000"},
      {__LINE__, "{\"data\": \"\", \"multistart\": 1}", "multistart",
       "true or false"},
      {__LINE__, "{\"data\": \"\", \"colour\": 1}", "colour",
       "unknown key colour"},
      {__LINE__, "{\"data\": \"\", \"units\": {\"h\": \"furlong\"}}", "units.h",
       "unknown unit 'furlong' (cm|mm|m|hPa|kPa|MPa|bar|pF)"},
      {__LINE__, "{\"data\": \"\", \"units\": {\"q\": \"cm\"}}", "units.q",
       "unknown unit q"},
      {__LINE__, "{\"data\": \"\", \"coefficients\": {\"beta\": {}}}",
       "coefficients.beta", "unknown coefficient beta"},
      {__LINE__,
       "{\"data\": \"\", \"coefficients\": {\"l\": {\"state\": \"fixed\"}}}",
       "coefficients.l.value", "fixed without a value"},
      {__LINE__,
       "{\"data\": \"\", \"coefficients\": {\"l\": {\"state\": \"pinned\"}}}",
       "coefficients.l.state", "not default, fixed or free"},
      {__LINE__,
       "{\"data\": \"\", \"coefficients\": {\"m\": {\"state\": \"free\"}}}",
       "coefficients", "m follows from n under --model vg-mualem"},
      {__LINE__, "{\"data\": \"\", \"figures\": [\"gif\"]}", "figures",
       "not svg or png"},
      {__LINE__, "{\"data\": \"\", \"format\": \"xls\"}", "format",
       "not auto, csv"},
      {__LINE__, std::string(100, '[') + std::string(100, ']'), "",
       "deeper than 32"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const auto parsed = parse_fit_call(c.body);
    // Has to be an ASSERT: std::get throws on a call that was accepted.
    ASSERT_TRUE(std::holds_alternative<ApiError>(parsed));
    const ApiError& e = std::get<ApiError>(parsed);
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.where, c.where);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
  }
}

TEST(ParseFitCall, TakesKolafitsSettings) {
  // In the raw string the doubled backslashes and \n are JSON escapes, so the parsed file name is
  // C:\lab\HOLLERN.DAT.
  const auto parsed =
      parse_fit_call(R"({"data": "h,theta\n", "file": "C:\\lab\\HOLLERN.DAT",
      "model": "bc-burdine", "only": "retention", "linear": true, "kd": "d-of-theta",
      "units": {"h": "kPa", "theta": "percent", "K": ""}, "W1": 0.5, "MAXIT": 7,
      "coefficients": {"l": {"state": "fixed", "value": 1.5},
                       "alpha": {"state": "free", "start": 0.02}},
      "figures": ["png"], "multistart": false})");
  ASSERT_TRUE(std::holds_alternative<FitCall>(parsed));
  const FitCall& c = std::get<FitCall>(parsed);
  // The id loses folder and extension, the source only the folder.
  EXPECT_EQ(c.id, "HOLLERN");
  EXPECT_EQ(c.source, "HOLLERN.DAT");
  EXPECT_EQ(c.settings.MTYPE, 6);
  EXPECT_EQ(c.settings.only, batch::Only::kRetention);
  EXPECT_TRUE(c.settings.linear);
  EXPECT_EQ(c.read.kd, batch::KdKind::kDofTheta);
  // Stops the test before head is dereferenced below.
  ASSERT_TRUE(c.read.head && c.read.water_content);
  EXPECT_EQ(c.read.head->canonical, "kPa");
  // K was given as "", which leaves the unit unset.
  EXPECT_FALSE(c.read.conductivity);
  EXPECT_EQ(c.settings.W1, 0.5);
  EXPECT_EQ(c.settings.MAXIT, 7);
  using State = batch::CoefficientChoice::State;
  // The index is the place in theta_r, theta_s, alpha, n, m, l, Ks counted from 0: 5 is l and 2 is
  // alpha.
  EXPECT_EQ(c.settings.coefficients[5].state, State::kFixed);
  EXPECT_EQ(c.settings.coefficients[5].fixed, 1.5);
  EXPECT_EQ(c.settings.coefficients[2].state, State::kFree);
  EXPECT_EQ(c.settings.coefficients[2].start, 0.02);
  // The list replaces the default svg and does not add to it.
  EXPECT_EQ(c.figures, std::vector<plot::Format>{plot::Format::kPng});
  EXPECT_FALSE(c.multistart);
}

TEST(IdOfName, CutsFoldersAndTheLastExtension) {
  struct Case {
    int line;
    const char* name;
    const char* id;
  };
  // Covers both kinds of slash, a name with two dots that loses only the last part, a leading dot
  // that is kept, and two names of which nothing is left.
  const Case kCases[] = {
      {__LINE__, "HOLLERN.DAT", "HOLLERN"},
      {__LINE__, "../../etc/passwd", "passwd"},
      {__LINE__, "C:\\data\\a.b.csv", "a.b"},
      {__LINE__, ".hidden", ".hidden"},
      {__LINE__, "", "sample"},
      {__LINE__, "dir/", "sample"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(id_of_name(c.name), c.id);
  }
}

}  // namespace
}  // namespace server
