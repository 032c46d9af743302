// The server's standard streams as raw bytes: reads that give what has
// arrived without waiting for a full buffer, and no newline translation.
#pragma once

#include <cstddef>

namespace hostgen::cli::lsp {

// Puts stdin and stdout in binary mode (Windows; nothing elsewhere).
void use_binary_stdio();

// Reads up to `capacity` bytes of `fd` into `into` once they are there,
// retrying after EINTR. Gives their count, 0 at the end of input or on a
// failing read.
std::size_t read_some(int fd, char* into, std::size_t capacity);

}  // namespace hostgen::cli::lsp
