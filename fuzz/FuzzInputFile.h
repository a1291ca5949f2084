// One file in a private folder that a fuzz target rewrites with each input,
// for code that reads a path rather than bytes. It lives as long as the
// fuzzing process and is removed at its exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class FuzzInputFile {
  public:
    explicit FuzzInputFile(const std::string& name) {
        char tmpl[] = "/tmp/vimblo-fuzz-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir_ = tmpl;
        path_ = dir_ + "/" + name;
    }
    ~FuzzInputFile() {
        std::remove(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    // Writes the input and returns the file's path.
    const std::string& Write(const uint8_t* data, size_t size) {
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
            std::abort();
        return path_;
    }

  private:
    std::string dir_, path_;
};
