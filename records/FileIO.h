// Whole-file reads, and writes that never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

// The folder that holds the running program (from /proc/self/exe): Data/,
// Editor.cfg and the demo maps are beside the programs.
std::string ProgramFolder();

// The whole file; a missing or unreadable file is an error naming it.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The write calls an atomic write goes through; tests replace them to make a
// write fail part way.
class WriteOps {
  public:
    virtual ~WriteOps() = default;
    // Writes up to n bytes; returns the count written, or -1 with errno set.
    virtual long Write(int fd, const uint8_t* data, size_t n);
};

// Writes the bytes to a temporary file in the same folder, flushes it to disk
// and renames it over `path`. On any failure the temporary file is removed,
// an existing `path` is left whole, and an error naming `path` is thrown.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, WriteOps& ops);

}  // namespace vimblo
