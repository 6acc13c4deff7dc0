// Bytes for bundle tests: a zip archive built in memory (libzip) and a PNG
// of a chosen size (SDL_image).
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {

using Files = std::vector<std::pair<std::string, std::string>>;

// A zip archive of `files` in that order (deflated).
inline std::string MakeZip(const Files& files) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  for (auto& [name, data] : files) {
    zip_source_t* f = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_file_add(z, name.c_str(), f, ZIP_FL_ENC_UTF_8);
  }
  zip_close(z);
  std::string out;
  zip_source_open(src);
  char buf[4096];
  for (zip_int64_t n; (n = zip_source_read(src, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

// A w x h PNG, every pixel of one colour.
inline std::string MakePng(int w, int h, Uint32 rgba = 0xFF0000FF) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_FillRect(s, nullptr, rgba);
  auto file = std::filesystem::temp_directory_path() / ("drovik-png-" + std::to_string(::getpid()) + ".png");
  IMG_SavePNG(s, file.string().c_str());
  SDL_FreeSurface(s);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  std::filesystem::remove(file);
  return ss.str();
}

}  // namespace bundletest
