// A scratch data folder per test for the preference store, and helpers that
// reach into the file the way a damaged disk or a curious user would.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "tests/support/fixtures.h"

namespace prefstest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class PrefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = engine::Application::persistentDataPath();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::path(previous_) / "prefs-tests" / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::PreferenceStore::Close();
    engine::Application::SetPersistentDataPath(dir_.string());
  }
  void TearDown() override {
    engine::PreferenceStore::Close();
    engine::Application::SetPersistentDataPath(previous_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path prefsFile() const { return dir_ / "prefs.sqlite"; }

  // Every byte the store keeps on disk: the file and its journals.
  std::string AllStoreBytes() const {
    std::string all;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      fs::path p = prefsFile().string() + suffix;
      if (fs::exists(p)) all += ReadFile(p);
    }
    return all;
  }

  // Runs `sql` on the preference file through a connection of its own.
  void Sql(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(prefsFile().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
  }

  std::string previous_;
  fs::path dir_;
};

}  // namespace prefstest
