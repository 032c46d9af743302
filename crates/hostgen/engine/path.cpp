#include "path.h"

#include <cstdlib>

#include "error.h"
#include "tokens/ident.h"
#include "tokens/utf8.h"

namespace hostgen {

namespace {

constexpr std::string_view kUnsetPrefix =
    "CARGO_MANIFEST_DIR environment variable is required to be set: ";

// Rust's `{:?}` of an OsString that is not UTF-8: valid runs escaped as for
// a char (single quotes included), each other byte as "\xNN".
std::string os_string_debug(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run_start = i;
    while (i < bytes.size()) {
      std::size_t next = i;
      if (decode_utf8(bytes, next) < 0) break;
      i = next;
    }
    if (i > run_start) {
      std::string run = rust_debug_string(bytes.substr(run_start, i - run_start));
      for (std::size_t k = 1; k + 1 < run.size(); ++k) {
        if (run[k] == '\'') out.push_back('\\');
        out.push_back(run[k]);
      }
    }
    if (i < bytes.size()) {
      auto b = static_cast<unsigned char>(bytes[i++]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  out += "\"";
  return out;
}

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (decode_utf8(bytes, i) < 0) return false;
  }
  return true;
}

}  // namespace

std::string abs_from_rel_to_manifest(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  const char* value = std::getenv("CARGO_MANIFEST_DIR");
  if (value == nullptr) {
    throw Panic(std::string(kUnsetPrefix) + "environment variable not found");
  }
  std::string_view dir(value);
  if (!is_utf8(dir)) {
    throw Panic(std::string(kUnsetPrefix) +
                "environment variable was not valid unicode: " + os_string_debug(dir));
  }
  std::string joined(dir);
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(path);
  return joined;
}

}  // namespace hostgen
