// Oversized replies, replies to a file, and certificate checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/net/http_request.h"
#include "engine/platform/application.h"
#include "tests/engine/net/self_signed_cert.h"
#include "tests/engine/net/test_server.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using engine::HttpRequest;
using Result = engine::HttpRequest::Result;
using nettest::SendAndWait;
using nettest::TestServer;
using testsupport::LogRecorder;

// Sends requests to a local server that produces replies of a chosen size, and checks how size
// limits, file downloads and certificate checks end them. The fixture registers the routes before
// starting the server and gives each test an empty directory, which is removed again afterwards.
// Two tests walk through tables of cases, comparing the result with what was kept in memory or on
// disk. The others abort a download midway and connect to a TLS server with a self-signed
// certificate.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WebRequestLimitsTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // /sized?n=BYTES answers with a known length; /chunked?n=BYTES without one.
    server_.server.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'a'), "application/octet-stream");
    });
    server_.server.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
      size_t total = std::stoul(req.get_param_value("n"));
      res.set_chunked_content_provider("application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
        // Called again until it signals the end. For 1000 bytes the first call sends one chunk of
        // 1000, and the second sees offset 1000 and finishes; larger totals go out in pieces of at
        // most 64 KiB.
        if (offset >= total) {
          sink.done();
          return true;
        }
        std::string chunk(std::min<size_t>(64 * 1024, total - offset), 'b');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      // The error page has a body of its own, so a download that ignored the status would write it
      // to the file.
      res.set_content("<html>not here</html>", "text/html");
    });
    server_.Start();
    dir_ = fs::path(engine::Application::persistentDataPath()) / "net-tests";
    // Clears what an interrupted earlier run may have left, so a file found later was made by this
    // test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    server_.Stop();
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }
  TestServer server_;
  fs::path dir_;
};

TEST_F(WebRequestLimitsTest, RepliesAboveTheLimitAreDroppedAndFlagged) {
  struct Case {
    const char* name;
    std::string path;
    size_t limit;  // 0: the default
    bool accepted;
  };
  // The cases pin the default limit only roughly: 1 MiB must pass and 9 MiB must not. The small
  // limits test the exact edge, where 1000 bytes pass and 1001 fail. A chunked reply gives no
  // length in advance, so its excess shows only as bytes arrive.
  const size_t MIB = 1024 * 1024;
  const std::vector<Case> cases = {
      {"announced, over the default", "/sized?n=" + std::to_string(9 * MIB), 0, false},
      {"unannounced, over the default", "/chunked?n=" + std::to_string(9 * MIB), 0, false},
      {"under the default", "/sized?n=" + std::to_string(MIB), 0, true},
      {"exactly a small limit", "/chunked?n=1000", 1000, true},
      {"one byte over a small limit", "/chunked?n=1001", 1000, false},
      {"announced over a small limit", "/sized?n=1001", 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = HttpRequest::Get(server_.Url(c.path));
    EXPECT_EQ(request.maxResponseBytes(), HttpRequest::DEFAULT_MAX_RESPONSE_BYTES);
    // Zero leaves the default in place.
    if (c.limit) request.SetMaxResponseBytes(c.limit);
    LogRecorder log;
    ASSERT_TRUE(SendAndWait(request));
    EXPECT_EQ(request.isResponseTooLarge(), !c.accepted);
    if (c.accepted) {
      EXPECT_EQ(request.result(), Result::Success) << request.error();
      EXPECT_EQ(request.downloadHandler()->text().size(), request.downloadedBytes());
    } else {
      // The server did answer, so this counts as a processing error and not a network error;
      // callers can tell the two apart.
      EXPECT_EQ(request.result(), Result::DataProcessingError);
      EXPECT_EQ(request.downloadHandler()->text(), "") << "a cut-off body was kept";
      EXPECT_TRUE(log.Contains("NET:"));
      EXPECT_FALSE(request.isNetworkError());
    }
  }
}

TEST_F(WebRequestLimitsTest, ADownloadToAFileAppearsWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::string path;
    size_t limit;
    bool written;
  };
  const std::vector<Case> cases = {
      {"complete", "/sized?n=300000", 0, true},
      {"empty reply", "/sized?n=0", 0, true},
      {"error page", "/missing", 0, false},
      {"too large", "/chunked?n=5000", 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = dir_ / "bundle.bin";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the request starts. It shows later whether a failed download touched the target.
    std::ofstream(target, std::ios::binary) << "previous";
    HttpRequest request = HttpRequest::Get(server_.Url(c.path));
    request.SetDownloadHandler(std::make_unique<engine::DownloadHandlerFile>(target.string()));
    if (c.limit) request.SetMaxResponseBytes(c.limit);
    ASSERT_TRUE(SendAndWait(request));
    // The partial file must be gone after success as well as after failure.
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
    if (c.written) {
      EXPECT_EQ(request.result(), Result::Success) << request.error();
      // For the empty reply both sides are 0, so the old "previous" must have been replaced by an
      // empty file.
      EXPECT_EQ(fs::file_size(target), request.downloadedBytes());
    } else {
      EXPECT_NE(request.result(), Result::Success);
      EXPECT_EQ(ReadFile(target), "previous");
    }
  }
}

TEST_F(WebRequestLimitsTest, AnAbortedFileDownloadLeavesNothingBehind) {
  server_.server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
    server_.release.Wait();
    res.set_content("late", "text/plain");
  });
  fs::path target = dir_ / "lang.xml";
  HttpRequest request = HttpRequest::Get(server_.Url("/hold"));
  request.SetDownloadHandler(std::make_unique<engine::DownloadHandlerFile>(target.string()));
  request.SendWebRequest();
  Frames(2);
  // No frame is stepped after the abort, so the clean-up has to happen within the call itself.
  request.Abort();
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

TEST_F(WebRequestLimitsTest, HttpsRefusesACertificateNobodyVouchesFor) {
  std::string cert = (dir_ / "cert.pem").string();
  std::string key = (dir_ / "key.pem").string();
  ASSERT_TRUE(nettest::WriteSelfSignedCert(cert, key));
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  // False if the certificate or key could not be loaded, which would make the refusal below
  // meaningless.
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  int port = tls.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  HttpRequest request = HttpRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/");
  bool finished = SendAndWait(request);
  // Stop and join come before the ASSERT, because a failed ASSERT returns at once, and destroying
  // a thread that is still joinable ends the whole process.
  tls.stop();
  thread.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(request.isNetworkError());
  EXPECT_EQ(request.downloadHandler()->text(), "");
  // The message must name the certificate, so a plain connection failure cannot pass for a
  // refusal.
  EXPECT_NE(request.error().find("certificate"), std::string::npos) << request.error();
}

}  // namespace
