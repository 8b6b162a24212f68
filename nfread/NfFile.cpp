/*
 * Opens a binary data file together with its Lua index and answers queries on both. open() runs
 * the index once under memory and instruction limits, keeps its table t on the Lua stack, and then
 * builds per-element caches from the binary file. Typed getters walk t through lookup() and leave
 * only t on the stack. Binary reads are checked against the file size, and small ones go through
 * one cached block. Any failure while opening closes everything again, but the error object
 * survives so its text can still be read.
 */
#include "NfFile.h"
#include "NfError.h"
#include "NfFormat.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace NfTables;

namespace {
// A genuine index is one table constructor: a few instructions per entry and
// about its own size in memory. Anything far beyond is not an index.
constexpr size_t BaseMemory = 16u << 20;
// An index of 1 MiB may use 16 + 64 = 80 MiB.
constexpr size_t MemoryPerByte = 64;
constexpr int HookInterval = 1000;
constexpr const char* BudgetKey = "nfread.budget";

// Lua's allocator callback. For a new block ptr is null and osize holds a type code, not a size,
// so old counts as 0. Only growth is tested against the limit, because Lua expects shrinking to
// succeed.
void* boundedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
  auto* a = static_cast<NfFile::Allocator*>(ud);
  const size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    free(ptr);
    a->used -= old;
    return nullptr;
  }
  if (nsize > old && a->used - old + nsize > a->limit)
    return nullptr;
  void* p = realloc(ptr, nsize);
  if (p)
    a->used = a->used - old + nsize;
  return p;
}

// Runs after every 1000 instructions and takes them off the budget kept in the registry. The error
// it raises ends the lua_pcall in loadIndex().
void instructionHook(lua_State* L, lua_Debug*)
{
  lua_getfield(L, LUA_REGISTRYINDEX, BudgetKey);
  lua_Number left = lua_tonumber(L, -1) - HookInterval;
  lua_pop(L, 1);
  if (left < 0)
    luaL_error(L, "instruction limit reached");
  lua_pushnumber(L, left);
  lua_setfield(L, LUA_REGISTRYINDEX, BudgetKey);
}

// Outside lua_pcall a Lua error (only memory can fail here) would abort the
// process; the panic function turns it into an exception the lookups catch.
struct LuaPanic {};

// Lua aborts the process if a panic function returns, so this one must leave by exception.
int throwingPanic(lua_State*)
{
  throw LuaPanic();
}

bool readWhole(const std::string& path, std::string& text)
{
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  char chunk[1 << 16];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
    text.append(chunk, n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}
} // namespace

// Null paths become empty strings. The error object exists before open() so that its failures can
// be reported; valid() is false if it could not be allocated.
NfFile::NfFile(const char* binaryPath, const char* indexPath)
  : binaryPath_(binaryPath ? binaryPath : ""),
    indexPath_(indexPath ? indexPath : ""),
    error_(nfread_createError())
{
}

NfFile::~NfFile()
{
  close();
  nfread_destroyError(error_);
}

// Closes first, so an error callback already finds the file closed. Returns 1, which open() passes
// on.
int NfFile::fail(const char* format, const std::string& argument)
{
  close();
  return nfread_reportErrorf(error_, format, argument.c_str());
}

int NfFile::open()
{
  close();
  binary_ = fopen(binaryPath_.c_str(), "rb");
  if (!binary_)
    return fail("Cannot open binary file: %s.", binaryPath_);
  if (fseeko(binary_, 0, SEEK_END) != 0 || (binarySize_ = ftello(binary_)) < 0)
    return fail("Cannot open binary file: %s.", binaryPath_);
  if (!loadIndex())
    return 1;
  // The count is checked against the file size before any cache is sized by it: a 400-byte file
  // admits at most 100 elements.
  int elements = 0;
  if (!getInt("ELEMENT.NUM_ELEMENTS", elements) || elements < 1)
    return fail("No elements found.");
  // Every element has at least its id in the binary file.
  if (elements > binarySize_ / 4 || !buildCaches())
    return fail("Cannot allocate element data.");
  return 0;
}

bool NfFile::loadIndex()
{
  std::string text;
  // The probe separates an index that cannot be opened from one that fails while being read, since
  // readWhole() returns false for both.
  FILE* probe = fopen(indexPath_.c_str(), "rb");
  if (!probe) {
    fail("Cannot open index file: %s.", indexPath_);
    return false;
  }
  fclose(probe);
  if (!readWhole(indexPath_, text)) {
    fail("Cannot read index file: %s.", indexPath_);
    return false;
  }
  // The Lua state keeps a pointer to allocator_ until lua_close, so it has to be a member and not
  // a local.
  allocator_ = Allocator();
  allocator_.limit = BaseMemory + MemoryPerByte * text.size();
  lua_ = lua_newstate(boundedAlloc, &allocator_);
  if (!lua_) {
    fail("Cannot create indexing context.");
    return false;
  }
  lua_State* L = lua_;
  lua_atpanic(L, throwingPanic);
  bool ok = false;
  try {
    // Text only, no libraries, an empty environment: the index can only build tables.
    ok = luaL_loadbufferx(L, text.data(), text.size(), "=index", "t") == LUA_OK;
    if (ok) {
      // The first upvalue of a loaded chunk is its environment; the new table replaces the
      // globals.
      lua_newtable(L);
      lua_setupvalue(L, -2, 1);
      // An index of 1,000,000 bytes gets 1e6 + 16e6 = 17 million instructions.
      lua_pushnumber(L, 1e6 + 16.0 * double(text.size()));
      lua_setfield(L, LUA_REGISTRYINDEX, BudgetKey);
      lua_sethook(L, instructionHook, LUA_MASKCOUNT, HookInterval);
      ok = lua_pcall(L, 0, 1, 0) == LUA_OK;
      lua_sethook(L, nullptr, 0, 0);
    }
    if (ok && lua_type(L, -1) == LUA_TTABLE) {
      // The chunk must return a table whose field t is itself a table; anything else counts as an
      // unreadable index.
      lua_pushliteral(L, "t");
      lua_rawget(L, -2);
      ok = lua_type(L, -1) == LUA_TTABLE;
    } else {
      ok = false;
    }
  } catch (const LuaPanic&) {
    ok = false;
  }
  if (!ok) {
    fail("Cannot read index file: %s.", indexPath_);
    return false;
  }
  // t stays alone on the stack as the base of every query.
  lua_replace(L, 1);
  lua_settop(L, 1);
  // The limit applies to loading only. Later lookups still allocate key strings, outside
  // lua_pcall.
  allocator_.limit = SIZE_MAX;
  return true;
}

void NfFile::readCounts(const char* offsetKey, std::vector<int>& counts,
                        std::vector<int64_t>& offsets)
{
  // Without an offset key the counts stay at the zeros set by the caller. After a failed read they
  // are zeroed again, as the buffer may be partly filled.
  int64_t offset;
  if (getOffset(std::string("RESULT.") + offsetKey, offset) &&
      readValues(offset, int64_t(counts.size()), counts.data()) == 0)
    std::fill(counts.begin(), counts.end(), 0);
  int64_t sum = 0;
  // Turns counts into byte offsets of 4-byte values: counts 4, 8, 3 give offsets 0, 16, 48.
  // Negative counts become 0 so that offsets never decrease.
  for (size_t e = 0; e < counts.size(); ++e) {
    if (counts[e] < 0)
      counts[e] = 0;
    offsets[e] = 4 * sum;
    sum += counts[e];
  }
}

bool NfFile::buildCaches()
{
  const size_t n = size_t(intOr0("ELEMENT.NUM_ELEMENTS"));
  try {
    eleNodalNodes_.assign(n, 0);
    eleNodalOffsets_.assign(n, 0);
    eleGaussPoints_.assign(n, 0);
    eleGaussOffsets_.assign(n, 0);
    readCounts("OFFSET_ELE_NODAL_NUM_NODES", eleNodalNodes_, eleNodalOffsets_);
    readCounts("OFFSET_ELE_GAUSS_NUM_NODES", eleGaussPoints_, eleGaussOffsets_);
    for (int type = 0; type < NumElementTypes; ++type) {
      std::string base = std::string("ELEMENT.") + elementTypes[type].name;
      int count = 0;
      int64_t offset;
      // A type that is absent or has no elements is skipped, whereas one with elements but no
      // readable ids fails the whole open().
      if (!getInt(base + ".NUM_ELEMENTS", count) || count <= 0)
        continue;
      if (count > binarySize_ / 4 || !getOffset(base + ".OFFSET_ID", offset))
        return false;
      std::vector<int> ids(static_cast<size_t>(count));
      if (readValues(offset, count, ids.data()) == 0)
        return false;
      auto& positions = positionByType_[type];
      positions.reserve(size_t(count));
      // emplace keeps the first entry of a repeated id: ids 10, 20, 10 map 10 to position 0.
      for (int i = 0; i < count; ++i)
        positions.emplace(ids[size_t(i)], i);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Also cleans up after a partly finished open() and may be called repeatedly. Pointers returned by
// getString() and arrayString() end with the Lua state. Both read caches must be reset, or a
// reopened file could be answered with old data.
void NfFile::close()
{
  if (lua_)
    lua_close(lua_);
  lua_ = nullptr;
  if (binary_)
    fclose(binary_);
  binary_ = nullptr;
  binarySize_ = 0;
  block_ = {};
  blockStart_ = -1;
  eleNodalNodes_ = {};
  eleNodalOffsets_ = {};
  eleGaussPoints_ = {};
  eleGaussOffsets_ = {};
  for (auto& positions : positionByType_)
    positions = {};
  columnCache_ = ColumnCache();
}

// ---- index lookups ---------------------------------------------------------

bool NfFile::lookup(const std::string& path)
{
  if (!lua_)
    return false;
  lua_State* L = lua_;
  lua_settop(L, 1);
  // A copy of t is the starting point. Each step pushes one key, replaces it by its value and
  // removes the parent table, so "ELEMENT.NUM_ELEMENTS" ends with t and the number on the stack.
  // After true the caller must cut the stack back to 1; after false that is already done.
  lua_pushvalue(L, 1);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('.', start);
    if (end == std::string::npos)
      end = path.size();
    // lua_rawget needs a table, so a path that continues below a plain value ends here.
    if (lua_type(L, -1) != LUA_TTABLE) {
      lua_settop(L, 1);
      return false;
    }
    try {
      // Pushing a key may allocate, and a memory error here arrives as LuaPanic.
      lua_pushlstring(L, path.data() + start, end - start);
    } catch (const LuaPanic&) {
      lua_settop(L, 1);
      return false;
    }
    lua_rawget(L, -2);
    lua_remove(L, -2);
    start = end + 1;
  }
  if (lua_isnil(L, -1)) {
    lua_settop(L, 1);
    return false;
  }
  return true;
}

bool NfFile::has(const std::string& path)
{
  bool found = lookup(path);
  if (found)
    lua_settop(lua_, 1);
  return found;
}

bool NfFile::getInt(const std::string& path, int& value)
{
  if (!lookup(path))
    return false;
  bool ok = lua_type(lua_, -1) == LUA_TNUMBER;
  lua_Number number = ok ? lua_tonumber(lua_, -1) : 0;
  lua_settop(lua_, 1);
  // The negated range test also rejects NaN. Fractions are cut, so 2.7 gives 2, and value stays
  // untouched on failure.
  if (!ok || !(number >= INT_MIN && number <= INT_MAX))
    return false;
  value = static_cast<int>(number);
  return true;
}

int NfFile::intOr0(const std::string& path)
{
  int value = 0;
  return getInt(path, value) ? value : 0;
}

bool NfFile::getOffset(const std::string& path, int64_t& value)
{
  if (!lookup(path))
    return false;
  bool ok = lua_type(lua_, -1) == LUA_TNUMBER;
  lua_Number number = ok ? lua_tonumber(lua_, -1) : 0;
  lua_settop(lua_, 1);
  // The upper bound lies below 2^53, up to which a double holds every whole number exactly.
  if (!ok || !(number >= 0 && number <= 9.0e15))
    return false;
  value = static_cast<int64_t>(number);
  return true;
}

bool NfFile::getFloat(const std::string& path, float& value)
{
  if (!lookup(path))
    return false;
  bool ok = lua_type(lua_, -1) == LUA_TNUMBER;
  if (ok)
    value = static_cast<float>(lua_tonumber(lua_, -1));
  lua_settop(lua_, 1);
  return ok;
}

// Numbers are refused: lua_tostring would convert only the copy on the stack, and nothing would
// keep that text alive after lua_settop.
const char* NfFile::getString(const std::string& path)
{
  if (!lookup(path))
    return nullptr;
  // The string stays alive in the table while the file is open.
  const char* text = lua_type(lua_, -1) == LUA_TSTRING ? lua_tostring(lua_, -1) : nullptr;
  lua_settop(lua_, 1);
  return text;
}

int NfFile::arrayLength(const std::string& path)
{
  if (!lookup(path))
    return 0;
  int n = lua_type(lua_, -1) == LUA_TTABLE ? int(lua_rawlen(lua_, -1)) : 0;
  lua_settop(lua_, 1);
  return n;
}

const char* NfFile::arrayString(const std::string& path, int index)
{
  if (!lookup(path))
    return nullptr;
  const char* text = nullptr;
  if (lua_type(lua_, -1) == LUA_TTABLE) {
    lua_rawgeti(lua_, -1, index);
    if (lua_type(lua_, -1) == LUA_TSTRING)
      text = lua_tostring(lua_, -1);
  }
  lua_settop(lua_, 1);
  return text;
}

bool NfFile::arrayInts(const std::string& path, int count, int* values)
{
  if (!lookup(path))
    return false;
  bool ok = lua_type(lua_, -1) == LUA_TTABLE;
  // Entries are gathered here first, so values is written only when all count of them are numbers
  // in int range.
  std::vector<int> read(static_cast<size_t>(count > 0 ? count : 0));
  for (int i = 0; ok && i < count; ++i) {
    lua_rawgeti(lua_, -1, i + 1);
    lua_Number number = lua_tonumber(lua_, -1);
    ok = lua_type(lua_, -1) == LUA_TNUMBER && number >= INT_MIN && number <= INT_MAX;
    read[size_t(i)] = ok ? static_cast<int>(number) : 0;
    lua_pop(lua_, 1);
  }
  lua_settop(lua_, 1);
  if (ok)
    std::copy(read.begin(), read.end(), values);
  return ok;
}

// ---- binary reads ----------------------------------------------------------

int64_t NfFile::readValues(int64_t offset, int64_t count, void* buffer)
{
  if (!binary_ || offset < 0 || count <= 0 || !buffer)
    return 0;
  const int64_t bytes = 4 * count;
  // Compared by subtraction so that offset + bytes is not formed. In a 100-byte file, offset 92
  // allows 2 values (8 bytes) but not 3.
  if (offset > binarySize_ || bytes > binarySize_ - offset)
    return 0;
  return readBytes(offset, bytes, buffer) ? bytes : 0;
}

bool NfFile::readBytes(int64_t offset, int64_t bytes, void* buffer)
{
  constexpr int64_t BlockSize = 1 << 16;
  // Reads above 16384 bytes go straight to the file and leave the cached block as it is.
  if (bytes > BlockSize / 4) {
    return fseeko(binary_, offset, SEEK_SET) == 0 &&
           fread(buffer, 1, size_t(bytes), binary_) == size_t(bytes);
  }
  const int64_t blockLength = int64_t(block_.size());
  if (blockStart_ < 0 || offset < blockStart_ || offset + bytes > blockStart_ + blockLength) {
    // The block is marked invalid until its read succeeds, since resultValues() copies from it
    // whenever blockStart_ is not negative.
    blockStart_ = -1;
    // Rounds down to a multiple of 4096: offset 10000 loads from 8192. At most 4095 + 16384 bytes
    // are then needed, which fits the 65536-byte block.
    const int64_t start = offset & ~int64_t(4095);
    block_.resize(size_t(std::min(BlockSize, binarySize_ - start)));
    if (fseeko(binary_, start, SEEK_SET) != 0 ||
        fread(block_.data(), 1, block_.size(), binary_) != block_.size())
      return false;
    blockStart_ = start;
    if (offset + bytes > blockStart_ + int64_t(block_.size()))
      return false;
  }
  memcpy(buffer, block_.data() + (offset - blockStart_), size_t(bytes));
  return true;
}

int64_t NfFile::readLabels(int64_t offset, int64_t count, char* buffer, int64_t capacity)
{
  constexpr int64_t LabelLength = 80;
  if (!binary_ || offset < 0 || offset > binarySize_ || count <= 0 || !buffer || capacity <= 0)
    return 0;
  // A label takes at most 81 bytes, so no more than that per label is read, or less near the end
  // of the file.
  const int64_t available = std::min(binarySize_ - offset, count * (LabelLength + 1));
  std::vector<char> raw(static_cast<size_t>(available));
  if (fseeko(binary_, offset, SEEK_SET) != 0 ||
      fread(raw.data(), 1, raw.size(), binary_) != raw.size())
    return 0;
  int64_t in = 0, out = 0;
  for (int64_t label = 0; label < count; ++label) {
    int64_t length = 0;
    while (length < LabelLength && in < available && raw[size_t(in)] != '\0') {
      if (out >= capacity)
        return 0;
      buffer[out++] = raw[size_t(in++)];
      ++length;
    }
    // An empty label makes the whole call return 0, as does a buffer without room for the NUL.
    if (length == 0 || out >= capacity)
      return 0;
    // A stored NUL is skipped. After 80 characters without one, the next label starts at once; the
    // output gets its NUL either way.
    if (in < available && raw[size_t(in)] == '\0')
      ++in;
    else if (length < LabelLength)
      return 0; // the file ends inside the label
    buffer[out++] = '\0';
  }
  return out;
}

int NfFile::elementPosition(int type, int elementId) const
{
  if (type < 0 || type >= NumElementTypes)
    return -1;
  const auto& positions = positionByType_[type];
  auto it = positions.find(elementId);
  return it == positions.end() ? -1 : it->second;
}

bool NfFile::resultColumn(int caseId, int stepId, int kind, int column, int64_t& offset,
                          int& size)
{
  ColumnCache& c = columnCache_;
  // Repeated queries for one column skip the path building and Lua lookups. The entry holds until
  // another column is found or close() resets it.
  if (c.valid && c.caseId == caseId && c.stepId == stepId && c.kind == kind && c.column == column) {
    offset = c.offset;
    size = c.size;
    return true;
  }
  if (kind < 0 || kind >= NumResultKinds)
    return false;
  const std::string data = "RESULT.CASE.CASE " + nfIntText(caseId) + ".STEP " +
                           nfIntText(stepId) + "." + resultKinds[kind].keyName + "_DATA.";
  // Nothing is cached on failure, though size may already have been changed.
  if (!getInt(data + "SIZE", size) || size <= 0 ||
      !getOffset(data + "OFFSET_COL " + nfIntText(column), offset))
    return false;
  c = {true, caseId, stepId, kind, column, offset, size};
  return true;
}

int64_t NfFile::resultValuesSlow(int caseId, int stepId, int kind, int column, int64_t first,
                                 int64_t length, float* values)
{
  int64_t offset;
  int size;
  // Reached when the inline path in resultValues() misses. With size 100, first 98 allows length 2
  // but not 3. A small read also loads the block, so neighbouring entries can then be served
  // inline.
  if (first < 0 || length <= 0 || !resultColumn(caseId, stepId, kind, column, offset, size) ||
      first + length > size)
    return 0;
  return readValues(offset + 4 * first, length, values);
}
