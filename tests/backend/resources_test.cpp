// The resource server: files under its folder, read-only, and nothing outside it.
#include "tests/backend/backend_fixture.h"

#include <fstream>

namespace backend_test {
namespace {

// Builds a resource folder with a file and two symbolic links leading out of it, starts the server
// on that folder and requests paths that stay inside or try to leave. Paths are tried plain,
// percent-encoded, through links and with an embedded zero byte. A last POST checks that the
// folder cannot be written.
TEST_F(BackendTest, ResourceServerServesItsFolderAndNothingOutsideIt) {
  namespace fs = std::filesystem;
  fs::path res = dir / "res";
  fs::create_directories(res / "Json");
  std::ofstream(res / "Json" / "config.json") << "{\"a\":1}";
  std::ofstream(res / "lang.xml") << "<x/>";
  std::ofstream(dir / "secret.txt") << "outside";
  // The request path of a link lies inside the folder and only its target is outside, so a check
  // of the path text alone would let it through.
  fs::create_symlink(dir / "secret.txt", res / "link-out");
  fs::create_directory_symlink(dir, res / "dir-out");
  backend::ServerConfig config;
  config.resourceDir = res.string();
  StartServer(config);

  httplib::Client http("127.0.0.1", server->Port());
  struct Case {
    const char* path;
    int status;  // 200 served, 404 refused
    const char* body;
  } cases[] = {
      {"/res/Json/config.json", 200, "{\"a\":1}"},
      {"/res/lang.xml", 200, "<x/>"},
      {"/res/Json/../lang.xml", 200, "<x/>"},  // stays inside
      {"/res/missing.json", 404, nullptr},
      {"/res/Json", 404, nullptr},             // a folder
      {"/res/../secret.txt", 404, nullptr},
      {"/res/%2e%2e/secret.txt", 404, nullptr},
      {"/res/Json/%2E%2E/%2E%2E/secret.txt", 404, nullptr},
      {"/res//etc/passwd", 404, nullptr},
      {"/res/%2Fetc%2Fpasswd", 404, nullptr},
      {"/res/link-out", 404, nullptr},
      {"/res/dir-out/secret.txt", 404, nullptr},
      {"/res/lang.xml%00.png", 404, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    auto r = http.Get(k.path);
    ASSERT_TRUE(r);
    if (k.status == 200) {
      EXPECT_EQ(r->status, 200);
    } else {
      EXPECT_GE(r->status, 400);  // refused, by the path check or by the HTTP parser
    }
    if (k.body) {
      EXPECT_EQ(r->body, k.body);
    }
    if (k.status != 200) {
      // The secret file holds the word "outside", so this also catches a refusal whose body leaks
      // the content.
      EXPECT_EQ(r->body.find("outside"), std::string::npos);
    }
  }
  // Read-only: nothing is written through the resource path.
  auto put = http.Post("/res/new.txt", "data", "text/plain");
  ASSERT_TRUE(put);
  EXPECT_NE(put->status, 200);
  EXPECT_FALSE(fs::exists(res / "new.txt"));
}

}  // namespace
}  // namespace backend_test
