// Buffered writer of the binary data file: 32-bit little-endian integers and
// IEEE reals, NUL-ended labels, no header or padding.
#ifndef NFREAD_NFBINARYWRITER_H
#define NFREAD_NFBINARYWRITER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class NfBinaryWriter {
public:
  NfBinaryWriter() = default;
  NfBinaryWriter(const NfBinaryWriter&) = delete;
  NfBinaryWriter& operator=(const NfBinaryWriter&) = delete;
  ~NfBinaryWriter();

  // Creates or truncates the file.
  bool open(const std::string& path);
  // Flushes and closes; false when any write failed.
  bool close();
  bool isOpen() const { return file_ != nullptr; }

  // Bytes written so far: the running offset of the next block.
  int64_t offset() const { return offset_; }
  bool failed() const { return failed_; }

  bool writeInts(const int32_t* values, size_t count) { return write(values, 4 * count); }
  bool writeInt(int32_t value) { return write(&value, 4); }
  bool writeReals(const float* values, size_t count) { return write(values, 4 * count); }
  bool writeReal(float value) { return write(&value, 4); }
  // The label's characters and one NUL.
  bool writeLabel(const std::string& label) { return write(label.c_str(), label.size() + 1); }
  bool write(const void* data, size_t bytes);
  // Overwrites bytes already written; the running offset stays.
  bool overwrite(int64_t at, const void* data, size_t bytes);
  bool flush();

private:
  FILE* file_ = nullptr;
  std::vector<char> buffer_;
  int64_t offset_ = 0;
  bool failed_ = false;
};

#endif
