/*
 * Decides which file a path in a macro call refers to, using path rules written out by hand so
 * that either style can be evaluated on any host. abs_from_rel_to_manifest returns absolute paths
 * at once and otherwise reads the manifest directory and hands both to join_path. The Windows
 * branches of join_path and is_absolute_path rest on windows_prefix, which measures the leading
 * drive, share or device part. All of this works on text alone and never asks the file system.
 */
#include "path.h"

#include <optional>

#include "error.h"
#include "platform/platform.h"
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
  // Each turn copies the longest valid run and then at most one invalid byte, after which decoding
  // is tried again from the next byte.
  while (i < bytes.size()) {
    std::size_t run_start = i;
    while (i < bytes.size()) {
      std::size_t next = i;
      if (decode_utf8(bytes, next) < 0) break;
      i = next;
    }
    if (i > run_start) {
      std::string run = rust_debug_string(bytes.substr(run_start, i - run_start));
      // The bounds skip the quotes that rust_debug_string puts around the run, since the outer
      // pair is already written here.
      for (std::size_t k = 1; k + 1 < run.size(); ++k) {
        if (run[k] == '\'') out.push_back('\\');
        out.push_back(run[k]);
      }
    }
    if (i < bytes.size()) {
      // The cast keeps bytes above 0x7F from being negative, which would give a bad index into
      // kHex. Byte 0xFF becomes \xFF.
      auto b = static_cast<unsigned char>(bytes[i++]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  out += "\"";
  return out;
}

// On POSIX a backslash is an ordinary file name character, so it separates only in the Windows
// style.
bool is_separator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

// The Windows prefix of a path and what kind it is.
struct Prefix {
  std::size_t length = 0;  // 0: none
  bool verbatim = false;   // "\\?\..."
  bool drive = false;      // "C:" or "\\?\C:"
};

// The length of `s` up to the first "\" or "/" (only "\" when verbatim).
std::size_t component_end(std::string_view s, std::size_t from, bool verbatim) {
  // Without a separator the result is s.size(), which callers use as the end of the text. For
  // "sub/env.json" from 0 it is 3, or 12 when verbatim.
  std::size_t i = from;
  while (i < s.size() && s[i] != '\\' && (verbatim || s[i] != '/')) ++i;
  return i;
}

Prefix windows_prefix(std::string_view p) {
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  auto is_drive = [](std::string_view s, std::size_t at) {
    return s.size() >= at + 2 && s[at + 1] == ':' &&
           ((s[at] >= 'A' && s[at] <= 'Z') || (s[at] >= 'a' && s[at] <= 'z'));
  };
  Prefix prefix;
  if (p.size() >= 4 && p.substr(0, 4) == "\\\\?\\") {
    prefix.verbatim = true;
    if (p.substr(4, 4) == "UNC\\") {  // \\?\UNC\server\share
      // For \\?\UNC\server\share\x the server ends at 14 and the share at 20, so the prefix length
      // is 20. If no share follows, the prefix ends with the server.
      std::size_t server = component_end(p, 8, true);
      prefix.length = server < p.size() ? component_end(p, server + 1, true) : server;
    } else if (is_drive(p, 4)) {  // \\?\C:
      prefix.length = 6;
      prefix.drive = true;
    } else {  // \\?\name
      prefix.length = component_end(p, 4, true);
    }
  } else if (p.size() >= 4 && sep(p[0]) && sep(p[1]) && p[2] == '.' && sep(p[3])) {
    prefix.length = component_end(p, 4, false);  // \\.\device
  } else if (p.size() >= 3 && sep(p[0]) && sep(p[1]) && !sep(p[2])) {
    std::size_t server = component_end(p, 2, false);  // \\server\share
    prefix.length = server < p.size() ? component_end(p, server + 1, false) : server;
  } else if (is_drive(p, 0)) {
    prefix.length = 2;
    prefix.drive = true;
  }
  return prefix;
}

bool windows_has_root(std::string_view p, const Prefix& prefix) {
  // A verbatim, UNC or device prefix carries its root.
  if (prefix.length > 0 && !prefix.drive) return true;
  // A drive needs a separator right after it to be rooted, so "C:" and "C:a" are not. With no
  // prefix the first character is tested.
  return p.size() > prefix.length && is_separator(p[prefix.length], PathStyle::Windows);
}

}  // namespace

bool is_absolute_path(std::string_view path, PathStyle style) {
  if (style == PathStyle::Posix) return !path.empty() && path.front() == '/';
  Prefix prefix = windows_prefix(path);
  return prefix.length > 0 && windows_has_root(path, prefix);
}

std::string join_path(std::string_view dir, std::string_view path, PathStyle style) {
  std::string joined(dir);
  if (style == PathStyle::Posix) {
    if (!path.empty() && path.front() == '/') joined.clear();
    // An empty path still gets the separator: "/pkg" joined with "" gives "/pkg/".
    if (!joined.empty() && joined.back() != '/') joined.push_back('/');
    joined.append(path);
    return joined;
  }
  Prefix dir_prefix = windows_prefix(dir);
  // A bare drive takes no separator, because "C:" with "x" must stay the drive-relative "C:x" and
  // not become the rooted "C:\x".
  bool need_separator = !joined.empty() && !is_separator(joined.back(), style) &&
                        !(dir_prefix.drive && dir_prefix.length == joined.size());
  Prefix path_prefix = windows_prefix(path);
  if (path_prefix.length > 0) return std::string(path);  // absolute, or "C:x"
  if (dir_prefix.verbatim && !path.empty()) {
    // No "/" and no "." or ".." is understood under "\\?\": resolve them here.
    bool rooted = windows_has_root(path, path_prefix);
    if (rooted) joined.resize(dir_prefix.length);
    std::size_t i = 0;
    // The bound includes path.size() so that a path ending in a separator yields a last empty
    // part, which is skipped; i then passes the end and the loop stops.
    while (i <= path.size()) {
      std::size_t end = component_end(path, i, false);
      std::string_view part = path.substr(i, end - i);
      if (part == "..") {
        // The cut never goes into the prefix. With \\?\C:\pkg and ../env.json the prefix length is
        // 6 and the last backslash is at 6, so joined shrinks to \\?\C: and the next part makes
        // \\?\C:\env.json. A further ".." at that point changes nothing.
        std::size_t cut = joined.find_last_of('\\');
        if (joined.size() > dir_prefix.length && cut != std::string::npos &&
            cut >= dir_prefix.length) {
          joined.resize(cut);
        }
      } else if (!part.empty() && part != ".") {
        if (joined.empty() || joined.back() != '\\') joined.push_back('\\');
        joined.append(part);
      }
      i = end + 1;
    }
    return joined;
  }
  if (windows_has_root(path, path_prefix)) {
    // A dir without a prefix has length 0 here, so nothing of it is kept.
    joined.resize(dir_prefix.length);
  } else if (need_separator) {
    joined.push_back('\\');
  }
  joined.append(path);
  return joined;
}

std::string abs_from_rel_to_manifest(std::string_view path) {
  if (is_absolute_path(path, kHostPathStyle)) return std::string(path);
  // A variable that is set but empty is not an error: the join then gives the relative path
  // unchanged.
  std::optional<std::string> value = platform::environment_variable("CARGO_MANIFEST_DIR");
  if (!value) {
    throw Panic(std::string(kUnsetPrefix) + "environment variable not found");
  }
  if (!is_valid_utf8(*value)) {
    throw Panic(std::string(kUnsetPrefix) +
                "environment variable was not valid unicode: " + os_string_debug(*value));
  }
  return join_path(*value, path, kHostPathStyle);
}

}  // namespace hostgen
