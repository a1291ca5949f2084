// Little-endian field-by-field packing of the records. A ByteReader never reads
// past its end: a short read is an error naming the file and the offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records/Error.h"
#include "records/Records.h"

namespace vimblo {

// Borrows the caller's bytes without copying them, so the buffer must outlive the reader. The
// position moves only after Need has passed, which keeps pos_ <= size_.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size, std::string file)
        : data_(data), size_(size), file_(std::move(file)) {}
    ByteReader(const std::vector<uint8_t>& bytes, std::string file)
        : ByteReader(bytes.data(), bytes.size(), std::move(file)) {}

    size_t Offset() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    const std::string& File() const { return file_; }

    // Fails unless n more bytes are there; `what` names the section being read.
    void Need(size_t n, const std::string& what) const {
        // Compares with what is left instead of testing pos_ + n, a sum that could wrap for a huge
        // n. With size 10 and position 8, n = 2 passes and n = 3 throws.
        if (n > size_ - pos_) {
            throw FileError(file_, pos_,
                            "file ends early in " + what + " (" + std::to_string(n) +
                                " bytes needed, " + std::to_string(size_ - pos_) + " left)");
        }
    }
    [[noreturn]] void Fail(const std::string& what) const { throw FileError(file_, pos_, what); }

    uint8_t U8() {
        Need(1, "a byte");
        return data_[pos_++];
    }
    uint16_t U16() {
        // Checking both bytes at once leaves pos_ at the value's start on failure, so the error
        // gives that offset.
        Need(2, "a 16-bit value");
        uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        Need(4, "a 32-bit value");
        // Each byte is widened before its shift: it would otherwise promote to signed int, where
        // 0x80 << 24 does not fit.
        uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                     (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    float F32() {
        uint32_t bits = U32();
        float f;
        // Copies the bit pattern; a cast would convert the integer's numeric value instead.
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string Bytes(size_t n) {
        // Runs before the string is built, so an oversized n throws here instead of allocating.
        // Zero bytes inside the name are kept.
        Need(n, "a name");
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string file_;
};

class ByteWriter {
  public:
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    // Goes through the unsigned type to keep the bits: -1 becomes 0xFFFF, and I16 reads it back as
    // -1.
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) {
        // Lowest byte first: 0x11223344 is appended as 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    // Stores neither length nor terminator, so the reading side must already know the n to pass to
    // ByteReader::Bytes.
    void Bytes(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }

    const std::vector<uint8_t>& Data() const { return out_; }
    std::vector<uint8_t>& Data() { return out_; }

  private:
    std::vector<uint8_t> out_;
};

void Write(ByteWriter& w, const Vector3& v);
void Write(ByteWriter& w, const MapHeader& h);
void Write(ByteWriter& w, const BufferRecord& b);
void Write(ByteWriter& w, const BufferVertex& v);
void Write(ByteWriter& w, const CompiledBuffer& c);
void Write(ByteWriter& w, const EntityRecord& e);

Vector3 ReadVector3(ByteReader& r);
MapHeader ReadMapHeader(ByteReader& r);
BufferRecord ReadBufferRecord(ByteReader& r);
BufferVertex ReadBufferVertex(ByteReader& r);
CompiledBuffer ReadCompiledBuffer(ByteReader& r);
EntityRecord ReadEntityRecord(ByteReader& r);

// The packed bytes of one record, for tests and tools.
template <typename T>
std::vector<uint8_t> Pack(const T& record) {
    ByteWriter w;
    Write(w, record);
    // Returned by value, so the bytes are copied out before w is destroyed.
    return w.Data();
}

}  // namespace vimblo
