// `hostgen expand`: lexes the macro input, runs the macro, prints the result.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "error.h"
#include "macros.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/printer.h"

namespace hostgen::cli {
namespace {

constexpr const char* kExpandUsage =
    "Usage: hostgen expand MACRO [--manifest-dir DIR] [INPUT]\n"
    "\n"
    "Prints the expansion of MACRO as Rust source on stdout. INPUT is the text\n"
    "between the macro's delimiters, lexed as Rust tokens; it is read from stdin\n"
    "when absent. --manifest-dir DIR stands in for CARGO_MANIFEST_DIR.\n"
    "\n"
    "Every compile error the expansion holds is also reported on stderr as\n"
    "  error: MESSAGE\n"
    "   --> <input>:LINE:COLUMN\n"
    "\n"
    "Exit status: 0 no compile error; 1 one or more compile errors; 2 usage\n"
    "error or input that does not lex; 101 the macro panicked.\n";

struct CompileErrorSite {
  std::string message;
  Span span;
};

// Finds the `::core::compile_error!{"..."}` invocations of an expansion. The
// engine puts them only at the top level (in place of a generator's output),
// so nested groups are not searched.
void find_compile_errors(const TokenStream& s, std::vector<CompileErrorSite>& out) {
  const auto is_p = [&](std::size_t i, char c) {
    return i < s.size() && s[i].is_punct() && s[i].punct().ch() == c;
  };
  const auto is_id = [&](std::size_t i, const char* w) {
    return i < s.size() && s[i].is_ident() && s[i].ident().text() == w;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_p(i, ':') && is_p(i + 1, ':') && is_id(i + 2, "core") && is_p(i + 3, ':') &&
        is_p(i + 4, ':') && is_id(i + 5, "compile_error") && is_p(i + 6, '!') && i + 7 < s.size() &&
        s[i + 7].is_group()) {
      const TokenStream& body = s[i + 7].group().stream();
      if (body.size() == 1 && body[0].is_literal()) {
        auto msg = string_value(body[0].literal().text());
        out.push_back({msg.value_or(body[0].literal().text()), body[0].span()});
        i += 7;
        continue;
      }
    }
  }
}

std::string location(std::string_view input, Span span) {
  std::size_t offset = span.id == 0 ? 0 : span.id - 1;
  LineColumn lc = line_column(input, offset);
  return "<input>:" + std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

}  // namespace

int run_expand(const std::vector<std::string>& args) {
  std::optional<std::string> macro, manifest_dir, input;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kExpandUsage, stdout);
      return 0;
    }
    if (a == "--manifest-dir") {
      if (i + 1 >= args.size()) {
        std::fputs("error: --manifest-dir needs a directory\n", stderr);
        return 2;
      }
      manifest_dir = args[++i];
    } else if (a.rfind("--manifest-dir=", 0) == 0) {
      manifest_dir = a.substr(std::string("--manifest-dir=").size());
    } else if (!macro) {
      macro = a;
    } else if (!input) {
      input = a;
    } else {
      std::fprintf(stderr, "error: unexpected argument `%s`\n\n%s", a.c_str(), kExpandUsage);
      return 2;
    }
  }
  if (!macro) {
    std::fputs(kExpandUsage, stderr);
    return 2;
  }
  std::optional<MacroId> id = macro_by_name(*macro);
  if (!id) {
    std::fprintf(stderr, "error: unknown macro `%s`\n\n%s", macro->c_str(), kExpandUsage);
    return 2;
  }
  if (!input) {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    input = ss.str();
  }
  if (manifest_dir) ::setenv("CARGO_MANIFEST_DIR", manifest_dir->c_str(), 1);

  LexResult lexed = lex(*input, LexOptions{.spans_from_offsets = true});
  if (!lexed.tokens) {
    std::fprintf(
        stderr, "error: %s\n --> %s\n", lexed.error.message.c_str(),
        location(*input, Span{static_cast<std::uint32_t>(lexed.error.offset + 1)}).c_str());
    return 2;
  }

  TokenStream output;
  try {
    output = expand(*id, *lexed.tokens).output;
  } catch (const Panic& p) {
    std::fprintf(stderr, "error: proc macro panicked\n  = help: message: %s\n", p.what());
    return 101;
  } catch (const std::bad_alloc&) {
    std::fputs("error: proc macro panicked\n  = help: message: out of memory\n", stderr);
    return 101;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: proc macro panicked\n  = help: message: %s\n", e.what());
    return 101;
  }

  print_pretty(output,
               [](std::string_view chunk) { std::fwrite(chunk.data(), 1, chunk.size(), stdout); });

  std::vector<CompileErrorSite> errors;
  find_compile_errors(output, errors);
  for (const auto& e : errors) {
    std::fprintf(stderr, "error: %s\n --> %s\n", e.message.c_str(),
                 location(*input, e.span).c_str());
  }
  return errors.empty() ? 0 : 1;
}

}  // namespace hostgen::cli
