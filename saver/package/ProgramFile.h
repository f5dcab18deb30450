#pragma once
// Read access to the program's own file, opened for one read and closed again, as every read
// of the package is. Reads outside the file throw FormatError before anything is allocated.

#include <cstdint>
#include <fstream>
#include <string>

#include "common/Bytes.h"

namespace glimmerbox {

class ProgramFile {
  public:
    // Throws FormatError when the file cannot be opened.
    explicit ProgramFile(const std::string& path);

    int64_t Size() const { return size_; }
    Bytes ReadAt(int64_t position, int64_t length);
    // Reads into the caller's buffer; the range must lie inside the file.
    void ReadInto(int64_t position, uint8_t* target, int64_t length);

  private:
    void Require(int64_t position, int64_t length) const;

    std::ifstream stream_;
    int64_t size_ = 0;
};

}  // namespace glimmerbox
