// The file handle: an opened pair of binary data file and index. The index
// runs once, in a Lua state without libraries and with bounded time and
// memory, and the queries then walk its table.
#ifndef NFREAD_NFFILE_H
#define NFREAD_NFFILE_H

#include "NfTables.h"
#include "nfread.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;

class NfFile {
public:
  NfFile(const char* binaryPath, const char* indexPath);
  NfFile(const NfFile&) = delete;
  NfFile& operator=(const NfFile&) = delete;
  ~NfFile();

  bool valid() const { return error_ != nullptr; }
  int open();
  void close();
  bool isOpen() const { return lua_ != nullptr; }
  nfread_Error* error() { return error_; }

  // Typed lookups at a point-separated path below t; false or null when the
  // key is missing or holds another type.
  bool getInt(const std::string& path, int& value);
  int intOr0(const std::string& path);
  bool getOffset(const std::string& path, int64_t& value);
  bool getFloat(const std::string& path, float& value);
  const char* getString(const std::string& path);
  bool has(const std::string& path);
  // Entries 1..n of an array; arrayLength is its border.
  int arrayLength(const std::string& path);
  const char* arrayString(const std::string& path, int index);
  bool arrayInts(const std::string& path, int count, int* values);

  // Binary reads at a byte offset; the results are the bytes stored, 0 on
  // any failure.
  int64_t readValues(int64_t offset, int64_t count, void* buffer);
  // count NUL-ended labels (a label of 80 characters may lack its NUL) into
  // at most capacity bytes.
  int64_t readLabels(int64_t offset, int64_t count, char* buffer, int64_t capacity);

  // Position of an element in its type's columns, -1 when unknown.
  int elementPosition(int type, int elementId) const;
  int numElements() const { return static_cast<int>(eleNodalNodes_.size()); }
  int elementNodes(int index) const { return eleNodalNodes_[size_t(index)]; }
  int64_t elementNodalOffset(int index) const { return eleNodalOffsets_[size_t(index)]; }
  int elementGaussPoints(int index) const { return eleGaussPoints_[size_t(index)]; }
  int64_t elementGaussOffset(int index) const { return eleGaussOffsets_[size_t(index)]; }

  // Start and length (reals) of result column j of kind k in step s of case c.
  bool resultColumn(int caseId, int stepId, int kind, int column, int64_t& offset, int& size);
  // Reals first .. first + length - 1 of that column; the bytes read, 0 when
  // they lie outside it. Entry-by-entry reads of one column stay in the
  // column and block caches.
  int64_t resultValues(int caseId, int stepId, int kind, int column, int64_t first,
                       int64_t length, float* values)
  {
    const ColumnCache& c = columnCache_;
    if (c.valid && c.caseId == caseId && c.stepId == stepId && c.kind == kind &&
        c.column == column && first >= 0 && length > 0 && first + length <= c.size) {
      const int64_t at = c.offset + 4 * first, bytes = 4 * length;
      if (blockStart_ >= 0 && at >= blockStart_ &&
          at + bytes <= blockStart_ + int64_t(block_.size())) {
        memcpy(values, block_.data() + (at - blockStart_), size_t(bytes));
        return bytes;
      }
    }
    return resultValuesSlow(caseId, stepId, kind, column, first, length, values);
  }

  // Memory of the index state.
  struct Allocator {
    size_t used = 0;
    size_t limit = 0;
  };

private:
  bool lookup(const std::string& path);
  int fail(const char* format, const std::string& argument = std::string());
  bool loadIndex();
  bool buildCaches();
  void readCounts(const char* offsetKey, std::vector<int>& counts, std::vector<int64_t>& offsets);

  // Copies bytes of the binary file, through a small block cache so that
  // single-entry queries do not seek and read the file each time.
  bool readBytes(int64_t offset, int64_t bytes, void* buffer);
  int64_t resultValuesSlow(int caseId, int stepId, int kind, int column, int64_t first,
                           int64_t length, float* values);

  std::string binaryPath_;
  std::string indexPath_;
  nfread_Error* error_ = nullptr;
  FILE* binary_ = nullptr;
  int64_t binarySize_ = 0;
  lua_State* lua_ = nullptr;
  Allocator allocator_;
  std::vector<char> block_;
  int64_t blockStart_ = -1;

  std::vector<int> eleNodalNodes_;
  std::vector<int64_t> eleNodalOffsets_;
  std::vector<int> eleGaussPoints_;
  std::vector<int64_t> eleGaussOffsets_;
  std::array<std::unordered_map<int, int>, NfTables::NumElementTypes> positionByType_;

  struct ColumnCache {
    bool valid = false;
    int caseId = 0, stepId = 0, kind = 0, column = 0;
    int64_t offset = 0;
    int size = 0;
  } columnCache_;
};

struct nfread_File : NfFile {
  using NfFile::NfFile;
};

#endif
