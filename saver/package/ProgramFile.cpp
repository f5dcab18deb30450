/*
 * Wraps a binary stream over one file whose size is measured once at opening; every read is
 * range-checked against that size and then served by seeking, so callers get exactly the bytes
 * asked for or a FormatError.
 */
#include "saver/package/ProgramFile.h"

namespace glimmerbox {

ProgramFile::ProgramFile(const std::string& path) {
    stream_.open(path, std::ios::binary);
    if (!stream_) {
        throw FormatError("cannot open " + path);
    }
    // The position at the end is the size; a negative one means the stream could not report it.
    stream_.seekg(0, std::ios::end);
    std::streamoff end = stream_.tellg();
    if (end < 0) {
        throw FormatError("cannot measure " + path);
    }
    size_ = static_cast<int64_t>(end);
}

void ProgramFile::Require(int64_t position, int64_t length) const {
    // Written as length > size_ - position so the check cannot overflow; a 100-byte file accepts
    // 30 bytes at 70 but not 31.
    if (position < 0 || length < 0 || position > size_ || length > size_ - position) {
        throw FormatError("a read of " + std::to_string(length) + " bytes at " +
                          std::to_string(position) + " lies outside the file of " +
                          std::to_string(size_) + " bytes");
    }
}

Bytes ProgramFile::ReadAt(int64_t position, int64_t length) {
    Require(position, length);
    Bytes bytes(static_cast<size_t>(length));
    ReadInto(position, bytes.data(), length);
    return bytes;
}

void ProgramFile::ReadInto(int64_t position, uint8_t* target, int64_t length) {
    Require(position, length);
    if (length == 0) {
        return;
    }
    // Clears flags left by an earlier read, which would make seekg and read fail.
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(position));
    stream_.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(length));
    if (stream_.gcount() != static_cast<std::streamsize>(length)) {
        throw FormatError("the file ended early");
    }
}

}  // namespace glimmerbox
