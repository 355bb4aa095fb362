/*
 * Runs the host list and the refusal check together, as a request would meet them. A table of
 * served address, Host and Origin says which combinations are answered, and a second test fixes
 * the exact wording of both refusals.
 */
#include "server/guard.h"

#include <gtest/gtest.h>

#include <string>

namespace server {
namespace {

TEST(Refusal, AnswersOnlyTheAddressServed) {
  struct Case {
    int line;
    const char* served;
    const char* host;
    const char* origin;  // nullptr: not sent
    bool answered;
  };
  // The server port is 8080 in each row, so a Host that names the right address with port 8081, or
  // with no port, is refused.
  const Case kCases[] = {
      {__LINE__, "127.0.0.1", "127.0.0.1:8080", nullptr, true},
      {__LINE__, "127.0.0.1", "LOCALHOST:8080", nullptr, true},
      {__LINE__, "127.0.0.1", "[::1]:8080", "http://localhost:8080", true},
      {__LINE__, "127.0.0.1", "127.0.0.1:8080", "http://127.0.0.1:8080", true},
      // DNS rebinding: a name of the attacker's that points here.
      {__LINE__, "127.0.0.1", "evil.example:8080", nullptr, false},
      {__LINE__, "127.0.0.1", "127.0.0.1", nullptr, false},
      {__LINE__, "127.0.0.1", "127.0.0.1:8081", nullptr, false},
      {__LINE__, "127.0.0.1", "", nullptr, false},
      // A cross-site POST from a page elsewhere.
      {__LINE__, "127.0.0.1", "127.0.0.1:8080", "http://evil.example", false},
      {__LINE__, "127.0.0.1", "127.0.0.1:8080", "null", false},
      {__LINE__, "127.0.0.1", "127.0.0.1:8080", "https://127.0.0.1:8080",
       false},
      {__LINE__, "127.0.0.1", "127.0.0.1:8080",
       "http://127.0.0.1:8080.evil.example", false},
      // Another address is itself only: no localhost there.
      {__LINE__, "192.168.1.5", "192.168.1.5:8080", nullptr, true},
      {__LINE__, "192.168.1.5", "localhost:8080", nullptr, false},
      {__LINE__, "::1", "[::1]:8080", nullptr, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // A named string is needed because refusal takes a pointer; a row without an Origin passes
    // null, not the empty string.
    const std::string origin = c.origin ? c.origin : "";
    const auto why = refusal(allowed_hosts(c.served, 8080), c.host,
                             c.origin ? &origin : nullptr);
    EXPECT_EQ(!why.has_value(), c.answered) << why.value_or("");
  }
}

TEST(Refusal, SaysWhichHeaderAndWhatIsServed) {
  const std::string origin = "http://evil.example";
  EXPECT_EQ(refusal(allowed_hosts("127.0.0.1", 80), "x:80", nullptr),
            "Host 'x:80' is not 127.0.0.1:80, the address served");
  // The Host passes here, so the Origin check is reached.
  EXPECT_EQ(refusal(allowed_hosts("127.0.0.1", 80), "127.0.0.1:80", &origin),
            "Origin 'http://evil.example' is not http://127.0.0.1:80, the page "
            "served");
}

}  // namespace
}  // namespace server
