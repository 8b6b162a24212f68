/*
 * Gathers small writes in a 64 KiB memory buffer and hands them to a stdio file in large pieces.
 * write() fills the buffer and flush() empties it, while overwrite() patches bytes already passed
 * on. The first failure sticks: later writes are refused and close() returns false until open()
 * starts anew.
 */
#include "NfBinaryWriter.h"

#include <cstring>

static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4, "32-bit values expected");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the cache files are little-endian");

namespace {
constexpr size_t BufferSize = 1 << 16;
}

NfBinaryWriter::~NfBinaryWriter()
{
  close();
}

bool NfBinaryWriter::open(const std::string& path)
{
  close();
  file_ = fopen(path.c_str(), "w+b");
  offset_ = 0;
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(BufferSize);
  return file_ != nullptr;
}

bool NfBinaryWriter::close()
{
  if (!file_)
    return !failed_;
  flush();
  if (fclose(file_) != 0)
    failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool NfBinaryWriter::flush()
{
  if (!file_ || failed_)
    return false;
  if (!buffer_.empty() && fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool NfBinaryWriter::write(const void* data, size_t bytes)
{
  if (!file_ || failed_)
    return false;
  offset_ += static_cast<int64_t>(bytes);
  if (buffer_.size() + bytes > BufferSize) {
    if (!flush())
      return false;
    // Data of 65536 bytes or more skips the buffer. The flush above has already put earlier bytes
    // in front of it.
    if (bytes >= BufferSize) {
      if (fwrite(data, 1, bytes, file_) != bytes)
        failed_ = true;
      return !failed_;
    }
  }
  const char* p = static_cast<const char*>(data);
  buffer_.insert(buffer_.end(), p, p + bytes);
  return true;
}

bool NfBinaryWriter::overwrite(int64_t at, const void* data, size_t bytes)
{
  if (!flush())
    return false;
  // The seek back to the end makes the next flush append after the patched bytes.
  if (fseeko(file_, at, SEEK_SET) != 0 || fwrite(data, 1, bytes, file_) != bytes ||
      fseeko(file_, 0, SEEK_END) != 0)
    failed_ = true;
  return !failed_;
}
