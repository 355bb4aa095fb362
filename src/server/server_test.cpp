// The API over loopback: a server started on a free port, cpp-httplib's
// client.
#include "server/server.h"

#include "batch/fit_command.h"
#include "batch/fit_settings.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace server {
namespace {

using Json = nlohmann::json;

// Reads from KOLA_SOURCE_DIR, or from the working directory when that is unset. A file that cannot
// be opened gives "", which shows up later as a refused fit rather than as a failure here.
std::string source_file(const std::string& name) {
  const char* dir = std::getenv("KOLA_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One sample of five points with no id column. The count matters: BatchesAreCappedAndExpire adds a
// sixth row to pass a limit of 5.
const char* kFiveHeads =
    "h,theta\n1,0.40\n10,0.38\n100,0.30\n1000,0.20\n10000,0.10\n";

// Runs a server on a thread of its own for the length of a test. Binding happens in the
// constructor, before the thread starts, so port() is valid and clients can connect as soon as the
// object exists. Several can live side by side, each on its own port.
class Running {
 public:
  // A failed bind is recorded but does not end the constructor; the requests of the test then fail
  // too.
  explicit Running(Limits limits = {}) : server_(options(limits)) {
    const std::optional<std::string> error = server_.bind();
    EXPECT_EQ(error, std::nullopt);
    thread_ = std::thread([this] { server_.serve(); });
  }
  ~Running() {
    // Has to come before the join, as serve() returns only once the server is stopped. A test may
    // already have stopped it.
    server_.stop();
    thread_.join();
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_.port());
    // A fit sends nothing until it is done, so the client has to be patient.
    c.set_read_timeout(std::chrono::seconds(60));
    return c;
  }
  int port() const { return server_.port(); }
  Server& server() { return server_; }

 private:
  // Static because it is called while server_ is being built, before the object is complete. Port
  // 0 lets the system pick a free port, so tests run in parallel do not collide.
  static ServeOptions options(Limits limits) {
    ServeOptions o;
    o.port = 0;
    o.limits = limits;
    return o;
  }
  Server server_;
  std::thread thread_;
};

httplib::Result post(httplib::Client& c, const std::string& path,
                     const Json& body) {
  return c.Post(path.c_str(), body.dump(), "application/json");
}

// Needs a request that got through: a failed Result has no response to read. A body that is not
// JSON throws, which gtest reports as a failure of the test.
Json body_of(const httplib::Result& r) { return Json::parse(r->body); }

// Polls a batch until it is no longer queued or running.
Json finished(httplib::Client& c, const std::string& id) {
  // 600 rounds of 50 ms give a batch about 30 seconds, plus the time of the requests.
  for (int i = 0; i < 600; ++i) {
    httplib::Result r = c.Get(("/api/batch/" + id).c_str());
    EXPECT_TRUE(r);
    // EXPECT_TRUE carries on after a failure, and ASSERT_TRUE cannot be used in a function that
    // returns a value, so the way out is written by hand.
    if (!r) return {};
    Json j = body_of(r);
    // "stopped" ends the wait as well; a caller that needs "done" checks for it.
    if (j["state"] == "done" || j["state"] == "stopped") return j;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "batch " << id << " never finished";
  return {};
}

TEST(Serve, PageAndVersion) {
  Running s;
  httplib::Client c = s.client();
  struct Case {
    // The source line of the case, which SCOPED_TRACE prints with a failure to tell which row of
    // the table broke.
    int line;
    const char* path;
    const char* type;
    const char* part;
  };
  const Case kCases[] = {
      {__LINE__, "/", "text/html; charset=utf-8", "<script src=\"/app.js\""},
      {__LINE__, "/style.css", "text/css; charset=utf-8",
       "grid-template-columns"},
      {__LINE__, "/app.js", "text/javascript; charset=utf-8", "textContent"},
      {__LINE__, "/api/version", "application/json", "\"vg-mualem\""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    httplib::Result r = c.Get(k.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), k.type);
    EXPECT_NE(r->body.find(k.part), std::string::npos);
    // Spelled out because the server's constant is local to server.cpp; a change of the policy has
    // to be made in both places.
    EXPECT_EQ(r->get_header_value("Content-Security-Policy"),
              "default-src 'none'; script-src 'self'; style-src 'self'; "
              "img-src 'self' blob:; connect-src 'self'; form-action 'none'; "
              "frame-ancestors 'none'; base-uri 'none'");
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  const Json version = body_of(c.Get("/api/version"));
  // The checks below go by position (2, 6 and 9), so adding or reordering models means changing
  // them along with the count.
  ASSERT_EQ(version["models"].size(), 10u);
  EXPECT_EQ(version["models"][2]["name"], "vg-mualem");
  EXPECT_EQ(version["models"][2]["named"], false);
  EXPECT_EQ(version["models"][9]["name"], "pdi");
  EXPECT_EQ(version["models"][9]["title"], "Peters–Durner–Iden");
  EXPECT_EQ(version["models"][6]["columns"][2],
            Json({{"key", "h_m"}, {"column", "h_m_cm"}, {"unit", "cm"}}));
  EXPECT_EQ(version["units"]["h"][0], "cm");
  // The default body limit, 20 * 1048576 = 20971520 bytes.
  EXPECT_EQ(version["limits"]["body_bytes"], 20u << 20);
}

// Follows one fit through the whole answer: the CSV, the summary table, the observed points, both
// kinds of figure, the report and the JSON.
TEST(Serve, FitGivesKolafitsOutputs) {
  Running s;
  httplib::Client c = s.client();
  httplib::Result r =
      post(c, "/api/fit",
           {{"data", source_file("examples/hollern/HOLLERN.DAT")},
            {"file", "HOLLERN.DAT"},
            {"figures", {"svg", "png"}}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const Json j = body_of(r);
  EXPECT_EQ(j["id"], "HOLLERN");
  EXPECT_EQ(j["outcome"], "fitted");
  const std::string csv = j["csv"];
  // rfind with position 0 looks only at the start, so 0 means the text begins with this header.
  EXPECT_EQ(csv.rfind("id,model,outcome,converged,", 0), 0u);
  // The leading newline ties the match to the start of a row. The request names no model, so this
  // also pins vg-mualem as the default.
  EXPECT_NE(csv.find("\nHOLLERN,vg-mualem,fitted,true,"), std::string::npos);
  // Checked as a stop, since the next line reads the first cell.
  ASSERT_EQ(j["summary"]["cells"].size(), j["summary"]["columns"].size());
  EXPECT_EQ(j["summary"]["cells"][0], "HOLLERN");
  EXPECT_EQ(j["observed"]["retention"]["rows"].size(), 25u);
  EXPECT_EQ(j["observed"]["kd"]["columns"][1], "log10_K_cm_per_d");
  ASSERT_EQ(j["figures"].size(), 2u);
  EXPECT_EQ(j["figures"][0]["kind"], "retention");
  EXPECT_EQ(j["figures"][1]["kind"], "conductivity");
  EXPECT_EQ(std::string(j["figures"][0]["svg"]).rfind("<?xml", 0), 0u);
  EXPECT_EQ(std::string(j["figures"][1]["png"]).rfind("iVBORw0KGgo", 0), 0u);
  EXPECT_NE(std::string(j["report"]).find("HOLLERN"), std::string::npos);
  EXPECT_EQ(j["json"]["format"], "kolafit-fit");
  EXPECT_EQ(j["json"]["samples"][0]["id"], "HOLLERN");
  // kolafit's JSON is the answer's last member, as it wrote it.
  EXPECT_NE(r->body.find(",\"json\":{\"format\":\"kolafit-fit\""),
            std::string::npos);
}

// Like source_file() but takes the path as given. A missing figure reads as "" and so fails the
// comparison with the server's SVG.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What kolafit fit writes of one file under one model: the CSV (header and
// row), and with `figures` (a folder) the SVG figures in it.
std::string kolafit_csv(const std::string& file, const std::string& model,
                        const std::string& figures = "") {
  batch::FitRequest request;
  request.files = {file};
  batch::ModelList list = batch::parse_model_list(model, request.fit);
  EXPECT_EQ(list.error, "");
  // Returning "" here avoids indexing an empty list, and the caller's comparison of the CSVs then
  // fails too.
  if (list.models.size() != 1) return "";
  request.fit = list.models[0];
  // Named after the model, so that the runs for different models do not overwrite each other.
  request.csv = ::testing::TempDir() + "/serve-" + model + ".csv";
  if (!figures.empty()) {
    request.plot_dir = figures;
    request.plot_formats = {plot::Format::kSvg};
  }
  // Takes the text run_fit writes while it works, to keep it out of the test's output.
  std::FILE* quiet = std::fopen("/dev/null", "w");
  const int code = batch::run_fit(request, {quiet, quiet, nullptr});
  std::fclose(quiet);
  EXPECT_EQ(code, batch::kExitFitted);
  std::ifstream in(*request.csv, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Removed once read; the figures stay in their folder for the caller to compare.
  std::remove(request.csv->c_str());
  return text.str();
}

// Holds the server to the command line's results: for each of five models the CSV and both SVG
// figures must be equal byte for byte, not just close.
TEST(Serve, NamedModelsFitAsKolafitFitsThem) {
  const std::string file = "examples/hollern/HOLLERN.DAT";
  const char* dir = std::getenv("KOLA_SOURCE_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/" + file;
  const std::vector<std::string> kModels{"kosugi-mualem", "durner-mualem",
                                         "fx-mualem", "pdi", "vg-mualem"};
  // kolafit's outputs first, before the server's threads start: fontconfig
  // and cairo are not built for ThreadSanitizer, which would take their
  // shared caches for a race between this thread and the server's.
  std::vector<std::string> csvs;
  // csvs keeps the order of kModels, so csvs[i] below belongs to kModels[i].
  for (const std::string& model : kModels) {
    csvs.push_back(
        kolafit_csv(path, model, ::testing::TempDir() + "/serve-" + model));
  }
  Running s;
  httplib::Client c = s.client();
  for (std::size_t i = 0; i < kModels.size(); ++i) {
    const std::string& model = kModels[i];
    SCOPED_TRACE(model);
    httplib::Result r = post(c, "/api/fit",
                             {{"data", source_file(file)},
                              {"file", "HOLLERN.DAT"},
                              {"model", model},
                              {"figures", {"svg"}}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Json j = body_of(r);
    EXPECT_EQ(j["csv"], csvs[i]);
    EXPECT_EQ(j["json"]["samples"][0]["model"], model);
    // The figures kolafit fit --plot draws; the classic report only for
    // the classic types.
    ASSERT_EQ(j["figures"].size(), 2u);
    for (const Json& f : j["figures"]) {
      // The path the command line gave the figure, for example serve-pdi/HOLLERN-retention.svg in
      // the temporary folder.
      const std::string svg = ::testing::TempDir() + "/serve-" + model +
                              "/HOLLERN-" + std::string(f["kind"]) + ".svg";
      EXPECT_EQ(f["svg"], file_text(svg)) << svg;
      std::remove(svg.c_str());
    }
    // Compares two truth values: for pdi the report is empty and the name differs, true on both
    // sides; for vg-mualem both are false.
    EXPECT_EQ(j["report"] == "", model != "vg-mualem");
  }
}

// Checks that a bad model or coefficient is a 400 that names the field at fault, with the message
// beginning as given.
TEST(Serve, RefusesWhatKolafitRefusesOfAModel) {
  Running s;
  httplib::Client c = s.client();
  struct Case {
    int line;
    Json request;
    const char* where;
    const char* message;  // its start
  };
  // The JSON library turns a list of pairs that start with a string into an object, so this reads
  // {"theta_r": {"state": "fixed", "value": 0.1}}.
  const Json fixed{{"theta_r", {{"state", "fixed"}, {"value", 0.1}}}};
  const Json started{{"n", {{"state", "default"}, {"start", 1.5}}}};
  // The coefficient cases pair a well-formed setting with a model that takes none. The last ones
  // give an empty name, "all" and a list, where one model has to be named.
  const Case kCases[] = {
      {__LINE__, {{"model", "pdi"}, {"coefficients", fixed}}, "coefficients",
       "--fix, --free and --start apply to the classic models; pdi makes its "
       "own starts"},
      {__LINE__, {{"coefficients", started}, {"model", "kosugi-mualem"}},
       "coefficients",
       "--fix, --free and --start apply to the classic models; kosugi-mualem "
       "makes its own starts"},
      {__LINE__, {{"model", "gardner"}}, "model",
       "unknown model 'gardner'; expected names separated by commas from "
       "vg-free-mualem|"},
      {__LINE__, {{"model", ""}}, "model", "an empty model name"},
      {__LINE__, {{"model", "all"}}, "model",
       "model 'all': a fit request names one model"},
      {__LINE__, {{"model", "pdi,fx-mualem"}}, "model",
       "model 'pdi,fx-mualem': a fit request names one model"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    // The table is const, so a copy gets the data. The data are good, which leaves the model or
    // its coefficients as the reason for the refusal.
    Json request = k.request;
    request["data"] = kFiveHeads;
    httplib::Result r = post(c, "/api/fit", request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    const Json j = body_of(r);
    EXPECT_EQ(j["where"], k.where);
    EXPECT_EQ(std::string(j["error"]).rfind(k.message, 0), 0u) << j["error"];
  }
}

TEST(Serve, RefusesBadRequestsWithWhatAndWhere) {
  Limits limits;
  // Small enough for a body of 5000 spaces to pass it, and large enough for the other cases to
  // reach their own checks.
  limits.body_bytes = 4096;
  Running s(limits);
  httplib::Client c = s.client();
  struct Case {
    int line;
    std::string body;
    std::string type;
    int status;
    const char* where;
    const char* message;  // a part of it
  };
  const Case kCases[] = {
      {__LINE__, "{not json", "application/json", 400, "", "not JSON"},
      {__LINE__, "{\"data\": [1]}", "application/json", 400, "data",
       "must be a string"},
      {__LINE__, "{\"data\": \"x\"}", "text/plain", 415, "", "must be JSON"},
      {__LINE__, std::string(5000, ' '), "application/json", 413, "",
       "larger than 4096 bytes"},
      {__LINE__, "{\"data\": \"h,theta\\n1,0.4\\n10,x\\n\"}",
       "application/json", 422, "data",
       "pasted data line 3, column 'theta': \"x\" is not a number"},
      {__LINE__, "{\"data\": \"h,theta\\n1,0.4\\n\"}", "application/json", 422,
       "data", "sample: not fitted:"},
      {__LINE__, "{\"data\": \"id,h,theta\\na,1,0.4\\nb,1,0.4\\n\"}",
       "application/json", 422, "samples", "the data hold 2 samples"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    httplib::Result r = c.Post("/api/fit", k.body, k.type.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status);
    const Json j = body_of(r);
    EXPECT_EQ(j["where"], k.where);
    EXPECT_NE(std::string(j["error"]).find(k.message), std::string::npos)
        << j["error"];
  }
  // Two ways to a 404: the batch paths have a well-formed id of 32 hex digits, so they reach a
  // handler that finds no job, while the others match no route and are answered by the error
  // handler. Both must give JSON.
  for (const char* path :
       {"/api/nothing", "/api/batch/0123456789abcdef0123456789abcdef",
        "/api/batch/0123456789abcdef0123456789abcdef/samples/0",
        "/../../etc/passwd"}) {
    SCOPED_TRACE(path);
    httplib::Result r = c.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_TRUE(body_of(r).contains("error"));
  }
}

TEST(Serve, AnswersOnlyItsOwnHostAndOrigin) {
  Running s;
  httplib::Client c = s.client();
  // The port is part of the name the server compares, and it differs from run to run.
  const std::string own = "127.0.0.1:" + std::to_string(s.port());
  struct Case {
    int line;
    httplib::Headers headers;
    int status;
  };
  // Its own address and localhost pass, with no Origin or with its own. A foreign name is refused
  // even with the right port, and so is a foreign Origin sent with the right Host.
  const Case kCases[] = {
      {__LINE__, {{"Host", own}}, 200},
      {__LINE__, {{"Host", "localhost:" + std::to_string(s.port())}}, 200},
      {__LINE__, {{"Host", own}, {"Origin", "http://" + own}}, 200},
      {__LINE__,
       {{"Host", "rebound.example:" + std::to_string(s.port())}},
       403},
      {__LINE__, {{"Host", own}, {"Origin", "http://evil.example"}}, 403},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    // The doubled backslashes put \n into the body as a JSON escape; a real line break inside a
    // JSON string would be refused as bad JSON. The data have no header line.
    httplib::Result r = c.Post(
        "/api/fit", k.headers,
        "{\"data\": \"" +
            std::string("1 0.4\\n10 0.3\\n100 0.2\\n1000 0.1\\n10000 0.05\\n") +
            "\"}",
        "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    if (k.status == 403) {
      // A request refused before routing must still carry the policy; "default-src 'none'" is
      // exactly 18 characters.
      EXPECT_EQ(r->get_header_value("Content-Security-Policy").substr(0, 18),
                "default-src 'none'");
    }
  }
}

// Sends an id full of markup through the batch, the CSV and the single sample, and checks that it
// comes back unchanged each time, with the rows in the order sent.
TEST(Serve, BatchRowsComeBackInInputOrderWithMarkupAsText) {
  Running s;
  httplib::Client c = s.client();
  // Holds what could break each format: angle brackets and an ampersand for markup, a quote for
  // CSV and JSON.
  const std::string hostile = "<script>alert(1)</script>&\"";
  std::string data = "code,h,theta\n";
  for (const std::string& id : {hostile, std::string("b"), std::string("c")}) {
    for (const char* row :
         {"1,0.40", "10,0.38", "100,0.30", "1000,0.20", "10000,0.10"}) {
      // Each id is quoted, and the quote inside the hostile one is doubled, as CSV asks; the
      // reader has to undo that.
      data +=
          "\"" +
          (id == hostile ? std::string("<script>alert(1)</script>&\"\"") : id) +
          "\"," + row + "\n";
    }
  }
  data += "d,1,0.4\n";  // too few points: skipped, with the reason
  httplib::Result r =
      post(c, "/api/batch", {{"data", data}, {"model", "vg-mualem"}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 202) << r->body;
  const std::string id = body_of(r)["id"];
  // The batch routes accept ids of exactly this length.
  EXPECT_EQ(id.size(), 32u);
  // Three samples of five points and the short one, d, which counts although it will be skipped.
  EXPECT_EQ(body_of(r)["total"], 4);
  const Json done = finished(c, id);
  EXPECT_EQ(done["state"], "done");
  EXPECT_EQ(done["done"], 4);
  ASSERT_EQ(done["rows"].size(), 4u);
  std::vector<std::string> ids, outcomes;
  for (const Json& row : done["rows"]) {
    ids.push_back(row["id"]);
    outcomes.push_back(row["outcome"]);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{hostile, "b", "c", "d"}));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"fitted", "fitted", "fitted",
                                                "skipped"}));
  // The text is left open; the row just has to give some reason.
  EXPECT_NE(std::string(done["rows"][3]["reason"]).size(), 0u);

  httplib::Result csv = c.Get(("/api/batch/" + id + "/csv").c_str());
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_NE(
      csv->body.find("\n\"<script>alert(1)</script>&\"\"\",vg-mualem,fitted"),
      std::string::npos);
  // Served as JSON (never as a page), the id a JSON string that reads back
  // as it was sent.
  httplib::Result one = c.Get(("/api/batch/" + id + "/samples/0").c_str());
  ASSERT_TRUE(one);
  EXPECT_EQ(one->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(body_of(one)["id"], hostile);
  // The figure is markup itself, so an id drawn into it without escaping would show up as an
  // element.
  EXPECT_EQ(std::string(body_of(one)["figures"][0]["svg"]).find("<script"),
            std::string::npos);
  httplib::Result from = c.Get(("/api/batch/" + id + "?from=2").c_str());
  ASSERT_TRUE(from);
  // Rows count from 0, so from=2 leaves rows 2 and 3 of the four.
  EXPECT_EQ(body_of(from)["rows"].size(), 2u);
  EXPECT_EQ(c.Get(("/api/batch/" + id + "?from=-1").c_str())->status, 400);
}

// Covers the limits on jobs, samples and points and the expiry of jobs, with a server of its own
// for each set of limits.
TEST(Serve, BatchesAreCappedAndExpire) {
  Limits limits;
  limits.jobs = 1;
  // Long enough that the first job cannot expire during the test, so its 404 below comes from
  // giving up its place.
  limits.job_seconds = 3600;
  limits.batch_samples = 2;
  Running s(limits);
  httplib::Client c = s.client();
  const Json request{{"data", std::string(kFiveHeads)}};
  httplib::Result first = post(c, "/api/batch", request);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 202);
  const std::string a = body_of(first)["id"];
  // The wait matters: a job still running keeps its place, and the second POST would get 503.
  finished(c, a);
  // The one place is taken by a finished job: the new one takes it.
  const std::string b = body_of(post(c, "/api/batch", request))["id"];
  EXPECT_EQ(c.Get(("/api/batch/" + a).c_str())->status, 404);
  finished(c, b);
  httplib::Result many = post(
      c, "/api/batch", {{"data", "id,h,theta\na,1,0.4\nb,1,0.4\nc,1,0.4\n"}});
  EXPECT_EQ(many->status, 422);
  EXPECT_EQ(body_of(many)["error"],
            "pasted data line 4: more than 2 samples (ids in column 'id')");

  Limits small;
  small.sample_points = 5;
  // Below two full samples on purpose: each sample of 5 points is within its own limit, but
  // together they make 10.
  small.batch_points = 8;
  Running p(small);
  httplib::Client q = p.client();
  std::string six = std::string(kFiveHeads) + "20000,0.05\n";
  httplib::Result big = post(q, "/api/fit", {{"data", six}});
  EXPECT_EQ(big->status, 422);
  EXPECT_EQ(body_of(big)["error"],
            "sample sample: 6 points; the server fits at most 5 a sample "
            "(kolafit fit takes more)");
  std::string two = "id,h,theta\n";
  for (const char* id : {"a", "b"}) {
    for (const char* row :
         {"1,0.4", "10,0.3", "100,0.2", "1000,0.1", "10000,0.05"}) {
      two += std::string(id) + "," + row + "\n";
    }
  }
  httplib::Result both = post(q, "/api/batch", {{"data", two}});
  EXPECT_EQ(both->status, 422);
  EXPECT_EQ(body_of(both)["error"],
            "10 points; the server fits at most 8 in one batch (kolafit fit "
            "takes more)");

  Limits brief;
  // A job may expire as soon as it is finished.
  brief.job_seconds = 0;
  Running t(brief);
  httplib::Client d = t.client();
  const std::string e = body_of(post(d, "/api/batch", request))["id"];
  // The job has to finish before it can expire, so this polls, for 600 * 20 ms = 12 seconds or a
  // little more.
  for (int i = 0; i < 600 && d.Get(("/api/batch/" + e).c_str())->status == 200;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(d.Get(("/api/batch/" + e).c_str())->status, 404);
}

// Loads the gate with more fits than it has slots and expects the same CSV from each of them.
TEST(Serve, ConcurrentFitsAllAnswerAlike) {
  Limits limits;
  limits.fits_at_once = 2;
  // Long enough for requests to queue for a slot; a short wait would turn some into 503.
  limits.fit_wait_seconds = 60;
  Running s(limits);
  const Json request{{"data", source_file("examples/hollern/HOLLERN.DAT")},
                     {"figures", Json::array()}};
  // 24 fits in all, of which two run at a time.
  constexpr int kClients = 8, kEach = 3;
  // Sized before the threads start, and each thread adds only to its own inner vector, so no lock
  // is needed.
  std::vector<std::vector<std::string>> csvs(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client c = s.client();
      for (int k = 0; k < kEach; ++k) {
        httplib::Result r = post(c, "/api/fit", request);
        // A failed request is stored as "", so it shows up as a mismatch in the main thread.
        csvs[size_t(i)].push_back(
            r && r->status == 200 ? std::string(body_of(r)["csv"]) : "");
      }
    });
  }
  for (std::thread& t : clients) t.join();
  const std::string want = csvs[0][0];
  // Without this, a run in which all requests failed would compare "" with "" and pass.
  EXPECT_NE(want, "");
  for (const auto& each : csvs) {
    for (const std::string& csv : each) EXPECT_EQ(csv, want);
  }
}

TEST(Serve, AFitPastItsTimeBoundIsRefused) {
  Limits limits;
  // The deadline is already due when the fit starts, so the outcome does not depend on how fast
  // the machine is.
  limits.fit_seconds = 0;
  Running s(limits);
  httplib::Client c = s.client();
  httplib::Result r = post(c, "/api/fit", {{"data", std::string(kFiveHeads)}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(body_of(r)["error"],
            "the fit took longer than 0 s, the server's bound for one fit");
  const std::string id =
      body_of(post(c, "/api/batch", {{"data", std::string(kFiveHeads)}}))["id"];
  // The batch itself is accepted and runs to its end; the time bound shows in the row, with the
  // same words as the single fit's 503.
  const Json done = finished(c, id);
  ASSERT_EQ(done["rows"].size(), 1u);
  EXPECT_EQ(done["rows"][0]["outcome"], "cancelled");
  EXPECT_EQ(done["rows"][0]["reason"],
            "the fit took longer than 0 s, the server's bound for one fit");
}

// Stops a server with work in hand and then binds its port again, which fails if the listening
// socket is still open.
TEST(Serve, StopEndsARunningBatchAndFreesThePort) {
  int port = 0;
  std::string id;
  {
    Running s;
    port = s.port();
    httplib::Client c = s.client();
    std::string data = "code,h,theta\n";
    // 300 samples of five points, 1500 rows, to give the server plenty still to do when stop()
    // comes.
    for (int k = 0; k < 300; ++k) {
      for (const char* row :
           {"1,0.40", "10,0.38", "100,0.30", "1000,0.20", "10000,0.10"}) {
        data += std::to_string(k) + "," + row + "\n";
      }
    }
    id = body_of(post(c, "/api/batch", {{"data", data}}))["id"];
    // Running's destructor stops it a second time at the end of this block and then joins the
    // serving thread, so the old server is gone before the port is tried.
    s.server().stop();
  }
  // The port is free again: a new server binds it.
  ServeOptions again;
  // The exact port of the old server, not 0, which would find a free one and prove nothing.
  again.port = port;
  Server t(again);
  EXPECT_EQ(t.bind(), std::nullopt);
}

}  // namespace
}  // namespace server
