// The platform layer on Windows (MSVC and MinGW-w64).
#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "tokens/utf8.h"

namespace hostgen::platform {

namespace {

// UTF-8 (or WTF-8, whose encoded surrogates pass through unpaired) to UTF-16;
// a byte that starts no valid sequence becomes U+FFFD.
std::wstring to_wide(std::string_view text) {
  std::wstring out;
  // UTF-16 never needs more units than the input has bytes (a four-byte sequence becomes two
  // units), so this one reservation is enough.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b0 = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0xFFFD;
    // A sequence that fails its checks keeps this length of 1, so decoding resumes at the very
    // next byte: a truncated E2 82 at the end gives two U+FFFD, not one.
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F);
    };
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      cp = ((b0 & 0x1Fu) << 6) | bits(1);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      std::uint32_t v = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
      // Smaller values are overlong encodings and stay U+FFFD. Surrogates (0xD800 to 0xDFFF) are
      // let through on purpose, so that text made by from_wide converts back unchanged.
      if (v >= 0x800) {
        cp = v;
        len = 3;
      }
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      std::uint32_t v = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
    // 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
    i += len;
  }
  return out;
}

// UTF-16 to WTF-8: valid pairs become one code point, unpaired surrogates
// are encoded on their own (and so are not valid UTF-8).
std::string from_wide(const wchar_t* text, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t cp = static_cast<std::uint16_t>(text[i]);
    // A high surrogate in the last position has no partner to look at, so the bound is tested
    // before the next unit is read.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < size) {
      std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        // The inverse of the split in to_wide: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The low unit is then skipped so that it is not encoded a second time.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    append_utf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

bool is_separator(wchar_t c) {
  return c == L'/' || c == L'\\';
}

// Paths at or beyond the legacy limit are made absolute and given the
// "\\?\" prefix, under which the limit does not apply (the prefix also turns
// off the "/" to "\" translation, which GetFullPathNameW does first).
std::wstring to_openable(const std::string& path) {
  std::wstring wide = to_wide(path);
  constexpr std::size_t kLegacyLimit = 248;  // CreateDirectory's limit, below MAX_PATH
  // Short paths and those already prefixed go out as given. If GetFullPathNameW fails below, the
  // unprefixed path is returned too, so the error surfaces when the caller tries to use it.
  if (wide.size() < kLegacyLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  DWORD got = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // The first call counts the terminator and the second does not, so success means got < needed. A
  // larger result means the full path grew between the calls, for instance after a change of
  // directory.
  if (got == 0 || got >= needed) return wide;
  full.resize(got);
  if (full.size() >= 2 && is_separator(full[0]) && is_separator(full[1])) {
    // "\\server\share\..." and "\\.\device" keep their own forms.
    if (full.size() >= 3 && (full[2] == L'.' || full[2] == L'?')) return full;
    // The two leading separators are replaced, not kept: "\\server\share\f" becomes
    // "\\?\UNC\server\share\f".
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

HANDLE as_handle(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

// Win32 calls report a missing handle as either INVALID_HANDLE_VALUE (-1) or null, so both count
// as nothing to close. A moved-from ReadableFile holds -1.
bool is_valid(std::intptr_t h) {
  return h != -1 && h != 0;
}

}  // namespace

std::string io_error_text(ErrorCode code) {
  // As Rust's standard library does: the system's message for the code
  // (NTSTATUS values carried as HRESULT from ntdll's table), trailing white
  // space (the "\r\n" FormatMessageW appends) trimmed, the period kept.
  constexpr DWORD kFacilityNtBit = 0x10000000;
  DWORD number = static_cast<DWORD>(code);
  // No insert arguments are passed, so messages with placeholders such as %1 must be left
  // unexpanded.
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = nullptr;
  if ((number & kFacilityNtBit) != 0) {
    module = ::GetModuleHandleW(L"NTDLL.DLL");
    if (module != nullptr) {
      // The bit is known to be set here, so the exclusive or clears it and restores the NTSTATUS:
      // 0xD0000022 becomes 0xC0000022. The suffix at the end still prints the code as it was
      // passed in.
      number ^= kFacilityNtBit;
      flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
  }
  wchar_t buf[2048];
  DWORD n = ::FormatMessageW(flags, module, number, 0, buf, 2048, nullptr);
  std::string text;
  if (n == 0) {
    text = "OS Error " + std::to_string(static_cast<std::int32_t>(number)) +
           " (FormatMessageW() returned error " + std::to_string(::GetLastError()) + ")";
  } else {
    while (n > 0 && std::iswspace(buf[n - 1])) --n;
    text = from_wide(buf, n);
  }
  return text + " (os error " + std::to_string(code) + ")";
}

// The same code that replace_file returns for a directory target, so a directory is reported alike
// for reading and writing.
ErrorCode directory_read_error() {
  return ERROR_ACCESS_DENIED;
}

// The source is left with -1, so its destructor does not close the handle that now belongs to this
// object.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), kind_(other.kind_), size_(other.size_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed first, since overwriting it would leak it. The
    // self-assignment test above keeps this from closing the handle about to be kept.
    if (is_valid(handle_)) ::CloseHandle(as_handle(handle_));
    handle_ = std::exchange(other.handle_, -1);
    kind_ = other.kind_;
    size_ = other.size_;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (is_valid(handle_)) ::CloseHandle(as_handle(handle_));
}

std::optional<std::size_t> ReadableFile::read(char* into, std::size_t capacity, ErrorCode& error) {
  // ReadFile takes a 32-bit count, so a call asks for at most 1 GiB. Callers must expect fewer
  // bytes than the capacity and repeat until 0, which means the end.
  DWORD want = capacity > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!::ReadFile(as_handle(handle_), into, want, &got, nullptr)) {
    DWORD e = ::GetLastError();
    // A pipe whose writing end has been closed fails with ERROR_BROKEN_PIPE. For a reader that is
    // the normal end of the data, not an error.
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;
    error = static_cast<ErrorCode>(e);
    return std::nullopt;
  }
  return static_cast<std::size_t>(got);
}

std::optional<std::size_t> ReadableFile::read_at(std::uint64_t offset, char* into,
                                                 std::size_t capacity, ErrorCode& error) const {
  DWORD want = capacity > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(capacity);
  // The offset travels in two 32-bit halves: 0x100000010 is Offset 0x10 and OffsetHigh 1. On a
  // synchronous handle such a read also moves the file position, so a later read() continues after
  // it.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(as_handle(handle_), into, want, &got, &at)) {
    DWORD e = ::GetLastError();
    // With an explicit offset, reading at or past the end fails with this code instead of
    // succeeding with zero bytes.
    if (e == ERROR_HANDLE_EOF) return 0;
    error = static_cast<ErrorCode>(e);
    return std::nullopt;
  }
  return static_cast<std::size_t>(got);
}

OpenOutcome open_for_reading(const std::string& path) {
  OpenOutcome outcome;
  std::wstring wide = to_openable(path);
  // Opening a directory this way fails (access denied), as Rust's File::open does.
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null. The outcome then carries the
  // error and no file.
  if (h == INVALID_HANDLE_VALUE) {
    outcome.error = static_cast<ErrorCode>(::GetLastError());
    return outcome;
  }
  ReadableFile file;
  // From here `file` owns the handle, so the early return below closes it through the destructor.
  file.handle_ = reinterpret_cast<std::intptr_t>(h);
  // Only disk files are asked for a type and size. Pipes and consoles keep the defaults of `kind_`
  // and `size_`.
  if (::GetFileType(h) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
      outcome.error = static_cast<ErrorCode>(::GetLastError());
      return outcome;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      file.kind_ = FileKind::Directory;
    } else {
      file.kind_ = FileKind::Regular;
      file.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
  }
  outcome.file = std::move(file);
  return outcome;
}

std::optional<std::string> environment_variable(const char* name) {
  std::wstring wide_name = to_wide(name);
  ::SetLastError(ERROR_SUCCESS);
  DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  // Zero alone does not prove that the variable is missing. The last error, cleared before the
  // call, decides; any other zero is treated as an empty value.
  if (needed == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  for (;;) {
    std::wstring value(needed, L'\0');
    DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    if (got == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // On success the count excludes the terminator, so "abc" has needed 4 and got 3. A buffer that
    // is too small yields the new required size instead, which is not below `needed`.
    if (got < needed) return from_wide(value.data(), got);
    needed = got;  // changed meanwhile: try again at the new size
  }
}

// No value passes null, which removes the variable, while an empty string is passed on as a value.
// The converted strings are temporaries that live until the call returns.
void set_environment_variable(const char* name, const std::optional<std::string>& value) {
  ::SetEnvironmentVariableW(to_wide(name).c_str(), value ? to_wide(*value).c_str() : nullptr);
}

// Uses the same size protocol as environment_variable: a retry follows if the directory changed to
// a longer one between the calls. Zero means failure at either step.
std::optional<std::string> current_directory() {
  DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  for (;;) {
    if (needed == 0) return std::nullopt;
    std::wstring buf(needed, L'\0');
    DWORD got = ::GetCurrentDirectoryW(needed, buf.data());
    if (got == 0) return std::nullopt;
    if (got < needed) return from_wide(buf.data(), got);
    needed = got;
  }
}

namespace {

// A handle closed when it goes out of scope.
struct OwnedHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  // A copy would close the same handle twice.
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
    // Marks the handle as gone, so that a reset before the end of the scope is not followed by a
    // second close in the destructor.
    h = INVALID_HANDLE_VALUE;
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// Must run directly after the failed call, because later API calls, including the CloseHandle in a
// destructor, may overwrite the thread's last error.
ErrorCode last_error() {
  return static_cast<ErrorCode>(::GetLastError());
}

// Returns 0 once everything is written, at once for empty input. A write may take only part of a
// chunk, so the loop drops what was accepted and offers the rest again.
ErrorCode write_whole(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk =
        bytes.size() > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(bytes.size());
    DWORD wrote = 0;
    if (!::WriteFile(h, bytes.data(), chunk, &wrote, nullptr)) return last_error();
    // A successful write of nothing would otherwise repeat forever.
    if (wrote == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(wrote);
  }
  return 0;
}

// Reads `h` to its end into `out`.
void read_to_end(HANDLE h, std::string& out) {
  char buf[64 * 1024];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
}

// One argument as the C runtime's command-line parser (CommandLineToArgvW)
// reads it back: quoted when empty or holding blanks or quotes, with the
// backslashes before a quote (and before the closing quote) doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line.push_back(L' ');
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line.push_back(L'"');
  // Backslashes are held back until the next character shows whether they stand before a quote,
  // where they must be escaped, or are literal.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Doubles the pending backslashes and adds one for the quote itself: a\"b is written as
    // a\\\"b.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

}  // namespace

// Two paths name the same file when volume serial number and file index agree. The file is opened
// with no access rights, enough to query it, and FILE_FLAG_BACKUP_SEMANTICS is what lets
// directories be opened.
std::optional<FileIdentity> file_identity(const std::string& path) {
  OwnedHandle h(::CreateFileW(to_openable(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.h, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The bytes go to a new file beside the target, which is then moved over it, so a failed write
// leaves the old contents in place. Returns 0 on success.
ErrorCode replace_file(const std::string& path, std::string_view bytes) {
  const std::wstring target = to_openable(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  // A target that does not exist yet has no attributes to read and simply goes on.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ERROR_ACCESS_DENIED;
  }
  {
    // A device (NUL, CON) or a pipe is written directly.
    OwnedHandle existing(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    // A disk file, or a target that could not be opened, falls through to the temporary file. The
    // probing handle is closed at the end of this block, before the target is replaced.
    if (existing.ok() && ::GetFileType(existing.h) != FILE_TYPE_DISK) {
      return write_whole(existing.h, bytes);
    }
  }
  // The process id keeps names apart between processes and the counter within one: for out.rs,
  // process 4120 first tries out.rs.4120-0.tmp.
  static std::atomic<unsigned> counter{0};
  std::wstring temporary;
  OwnedHandle out;
  for (int attempt = 0; attempt < 100 && !out.ok(); ++attempt) {
    temporary = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter.fetch_add(1)) + L".tmp";
    // CREATE_NEW refuses an existing file, so a leftover with the same name is never overwritten.
    // Only that failure leads to another attempt with the next counter value.
    out.h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!out.ok() && ::GetLastError() != ERROR_FILE_EXISTS) return last_error();
  }
  if (!out.ok()) return ERROR_FILE_EXISTS;
  ErrorCode err = write_whole(out.h, bytes);
  if (err == 0 && !::FlushFileBuffers(out.h)) err = last_error();
  // The temporary file was opened without sharing, so it must be closed before it can be moved or
  // deleted.
  out.reset();
  if (err == 0 && !::MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    err = last_error();
  }
  // Runs for a failed write, flush or move. The error was saved before, so the result of the
  // deletion cannot replace it.
  if (err != 0) ::DeleteFileW(temporary.c_str());
  return err;
}

// Runs the program with empty standard input and collects both output streams until it ends. A
// nonzero exit status is still an outcome; nullopt means that starting it or reading its status
// failed.
std::optional<ProcessOutcome> run_process(const std::vector<std::string>& argv, ErrorCode& error) {
  if (argv.empty()) {
    error = ERROR_INVALID_PARAMETER;
    return std::nullopt;
  }
  std::wstring line;
  for (const std::string& a : argv) append_argument(line, to_wide(a));

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle out_read, out_write, err_read, err_write;
  // If the second pipe fails, the ends of the first are closed by their owners on return.
  if (!::CreatePipe(&out_read.h, &out_write.h, &inherit, 0) ||
      !::CreatePipe(&err_read.h, &err_write.h, &inherit, 0)) {
    error = last_error();
    return std::nullopt;
  }
  // Only the program's ends are inherited.
  ::SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  OwnedHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.h;
  startup.hStdOutput = out_write.h;
  startup.hStdError = err_write.h;
  PROCESS_INFORMATION process{};
  // The program is found from the first argument in `line`, since no separate name is given.
  // CreateProcessW may write to the command line, hence the mutable buffer.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    error = last_error();
    return std::nullopt;
  }
  OwnedHandle process_handle(process.hProcess), thread_handle(process.hThread);
  // The parent's copies of the writing ends must go before reading starts. While one is open the
  // pipe never reports its end, and read_to_end would wait forever.
  out_write.reset();
  err_write.reset();
  nul.reset();
  // Standard error on a thread of its own, so that neither pipe blocks the program.
  ProcessOutcome outcome;
  std::thread err_reader([&] { read_to_end(err_read.h, outcome.err); });
  read_to_end(out_read.h, outcome.out);
  // `outcome.err` is filled by the other thread, so it may be used only after this join.
  err_reader.join();
  ::WaitForSingleObject(process_handle.h, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_handle.h, &code)) {
    error = last_error();
    return std::nullopt;
  }
  // The 32-bit code is reinterpreted as signed: 0xC0000005 becomes -1073741819.
  outcome.exit_status = static_cast<int>(code);
  return outcome;
}

namespace {

// Splits a command line after the program's name as the C runtime does:
// blanks separate arguments outside quotes; 2n backslashes before a quote
// are n backslashes and the quote opens or closes a quoted stretch (`""`
// inside one is a literal quote); 2n+1 backslashes before a quote are n
// backslashes and a literal quote; other backslashes are themselves.
std::vector<std::wstring> split_arguments(const wchar_t* line) {
  std::vector<std::wstring> args;
  const wchar_t* p = line;
  // The program's name: up to a blank, quotes only grouping, no escapes.
  bool quoted = false;
  while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
    if (*p == L'"') quoted = !quoted;
    ++p;
  }
  while (true) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p == L'\0') break;
    std::wstring arg;
    quoted = false;
    while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
      // Backslashes are counted first, since their meaning depends on whether a quote follows.
      // With three before a quote, 3 / 2 gives one backslash and the odd one makes the quote
      // literal.
      std::size_t slashes = 0;
      while (*p == L'\\') {
        ++slashes;
        ++p;
      }
      if (*p == L'"') {
        arg.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          arg.push_back(L'"');
        } else if (quoted && p[1] == L'"') {
          arg.push_back(L'"');
          // Skips the first quote of the pair, and the step below skips the second. The quoted
          // stretch stays open.
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        arg.append(slashes, L'\\');
        // The position has moved past the backslashes, so the end and the blanks are tested again;
        // a blank outside quotes must be left to end the argument.
        if (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) arg.push_back(*p++);
      }
    }
    // Reached even when nothing was collected, so "" on the command line yields an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace

// The arguments come from the wide command line, because the narrow `argv` may have lost
// characters outside the active code page. `argv` serves only as the fallback, and both ways leave
// out the program's name.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
  const wchar_t* line = ::GetCommandLineW();
  if (line == nullptr) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (const std::wstring& arg : split_arguments(line)) {
    args.push_back(from_wide(arg.data(), arg.size()));
  }
  return args;
}

}  // namespace hostgen::platform

#endif
