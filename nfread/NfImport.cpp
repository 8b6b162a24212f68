/*
 * Drives the conversion: opens the text and binary files, splits each tag word at its first dot,
 * hands it to the reader for that tag, and writes the index last, from the table the readers
 * filled. Errors are kept in error_, which the tag loop tests after each tag, so readers just
 * report and return. Quadrature counts and element columns stay in memory until a result or
 * case-array tag, END or the end of input flushes them. The value helpers bound counts by the text
 * left to read, and the exported functions forward to a handle.
 */
#include "NfImport.h"
#include "NfError.h"
#include "NfFormat.h"
#include "NfProgress.h"

#include <cstdarg>
#include <cstring>
#include <new>

using namespace NfTables;

namespace {
constexpr size_t TagLength = 79;
}

NfImport::NfImport(const char* textPath, const char* binaryPath, const char* indexPath)
  : textPath_(textPath ? textPath : ""),
    binaryPath_(binaryPath ? binaryPath : ""),
    indexPath_(indexPath ? indexPath : ""),
    error_(nfread_createError()),
    progress_(nfread_createProgress())
{
}

NfImport::~NfImport()
{
  nfread_destroyError(error_);
  nfread_destroyProgress(progress_);
}

// ---- reports -------------------------------------------------------------

void NfImport::error(const char* text)
{
  nfread_reportError(error_, text);
}

void NfImport::errorf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = nfFormat(nfread_Error::ErrorLimit, format, args);
  va_end(args);
  nfread_reportError(error_, text.c_str());
}

void NfImport::warning(const char* text)
{
  nfread_reportWarning(error_, text);
}

void NfImport::warningf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = nfFormat(nfread_Error::WarningLimit, format, args);
  va_end(args);
  nfread_reportWarning(error_, text.c_str());
}

void NfImport::warnUnrecognized(const std::string& tag, const std::string& subTag)
{
  if (subTag.empty())
    warningf("[%%%s]: Ignoring unrecognized tag.\n", tag.c_str());
  else
    warningf("[%%%s.%s]: Ignoring unrecognized tag.\n", tag.c_str(), subTag.c_str());
}

bool NfImport::failed() const
{
  return error_->hasError != 0;
}

void NfImport::totalProgress()
{
  nfread_reportTotalProgress(progress_, progressRatio());
}

void NfImport::progressLabel(const std::string& label)
{
  nfread_reportPartialProgressLabelf(progress_, "%s", label.c_str());
}

double NfImport::progressRatio() const
{
  if (!text_.isOpen() || text_.size() == 0)
    return 0.0;
  return static_cast<double>(text_.position()) / static_cast<double>(text_.size());
}

// ---- value helpers -------------------------------------------------------

bool NfImport::plausible(int64_t values) const
{
  // A value needs at least one character of text, so a count above the bytes left cannot be true.
  // This bounds allocations by the size of the file.
  return values >= 0 && static_cast<uint64_t>(values) <= text_.remaining();
}

// A count that cannot be read means an empty block, not an error. The product is taken in 64 bits;
// 1000 records of 4 values need at least 4000 bytes of text left.
bool NfImport::readCount(const std::string& name, int& count, int64_t valuesPerRecord)
{
  if (!text_.readInt(count)) {
    count = 0;
    return true;
  }
  if (count < 0 || !plausible(count * std::max<int64_t>(valuesPerRecord, 1))) {
    errorf("[%s]: Invalid number of values.", name.c_str());
    return false;
  }
  return true;
}

int NfImport::readIntOr0()
{
  int value = 0;
  return text_.readInt(value) ? value : 0;
}

float NfImport::readRealOr0()
{
  float value = 0.0f;
  return text_.readReal(value) ? value : 0.0f;
}

// Labels go to the binary file as they are read, while ids wait in memory, so the file holds two
// runs: all labels, then all ids. With countRead the caller has already put the count in the
// block; otherwise a missing count is an error here, unlike in readCount.
bool NfImport::readLabelBlock(const std::string& name, bool countRead, LabelBlock& block)
{
  if (!countRead) {
    int count;
    if (!text_.readInt(count)) {
      errorf("[%s]: Invalid number of labels.", name.c_str());
      return false;
    }
    block.count = count;
  }
  if (block.count < 0 || !plausible(2 * int64_t(block.count))) {
    errorf("[%s]: Invalid number of values.", name.c_str());
    return false;
  }
  std::vector<int> ids(block.count);
  block.offsetLabel = binary_.offset();
  std::string label;
  for (int i = 0; i < block.count; ++i) {
    ids[i] = readIntOr0();
    if (!text_.readLabel(label)) {
      errorf("[%s]: Invalid label.", name.c_str());
      return false;
    }
    binary_.writeLabel(label);
  }
  block.bytesLabel = binary_.offset() - block.offsetLabel;
  block.offsetId = binary_.offset();
  binary_.writeInts(ids.data(), ids.size());
  return true;
}

void NfImport::storeLabelBlock(NfIndexTable& table, const char* countKey, const LabelBlock& block)
{
  table.setNumber(countKey, block.count);
  table.setNumber("OFFSET_LABEL", double(block.offsetLabel));
  table.setNumber("NUM_BYTES_LABEL", double(block.bytesLabel));
  table.setNumber("OFFSET_ID", double(block.offsetId));
  table.setNumber("NUM_BYTES_ID", 4.0 * block.count);
}

// Returns n, or -1 after an error. Values are written while reading and ids afterwards: 2 records
// of 3 values take 24 bytes, followed by 8 bytes of ids. The sizes are worked out as double, so
// large counts do not overflow int.
int NfImport::recordsThenIds(const std::string& path, int valuesPerRecord, bool reals,
                             const char* countKey, const char* valueSuffix, int expectedCount)
{
  int n;
  if (!readCount("%" + path, n, 1 + valuesPerRecord))
    return -1;
  if (expectedCount >= 0 && n != expectedCount) {
    errorf("[%s]: Invalid number of values.", ("%" + path).c_str());
    return -1;
  }
  std::vector<int> ids(n);
  int64_t offset = binary_.offset();
  for (int i = 0; i < n; ++i) {
    ids[i] = readIntOr0();
    for (int j = 0; j < valuesPerRecord; ++j) {
      if (reals)
        binary_.writeReal(readRealOr0());
      else
        binary_.writeInt(readIntOr0());
    }
  }
  NfIndexTable& table = index_.table(path);
  std::string suffix(valueSuffix);
  table.setNumber(countKey, n);
  table.setNumber("OFFSET_" + suffix, double(offset));
  table.setNumber("NUM_BYTES_" + suffix, 4.0 * valuesPerRecord * n);
  table.setNumber("OFFSET_ID", double(binary_.offset()));
  table.setNumber("NUM_BYTES_ID", 4.0 * n);
  binary_.writeInts(ids.data(), ids.size());
  return n;
}

// ---- block-end checks ------------------------------------------------------

int NfImport::checkBlockMore(const char* tag)
{
  for (;;) {
    int c = text_.peek();
    if (c < 0)
      return nfread_reportErrorf(error_, "[%s]: Unexpected end-of-file.", tag);
    if (c == '%')
      return 0;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      return nfread_reportErrorf(error_, "[%s]: Has MORE values than the expected.", tag);
    text_.advance();
  }
}

// The reverse test, for use before a value is read: a '%' here means that the block ended early.
int NfImport::checkBlockLess(const char* tag)
{
  for (;;) {
    int c = text_.peek();
    if (c < 0)
      return nfread_reportErrorf(error_, "[%s]: Unexpected end-of-file.", tag);
    if (c == '%')
      return nfread_reportErrorf(error_, "[%s]: Has LESS values than the expected.", tag);
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      return 0;
    text_.advance();
  }
}

// ---- conversion ------------------------------------------------------------

bool NfImport::openFiles()
{
  return text_.open(textPath_) && binary_.open(binaryPath_);
}

int NfImport::convert()
{
  nfread_clearError(error_);
  if (!openFiles()) {
    error("Cannot open file.");
    text_.close();
    binary_.close();
    return 1;
  }
  nfread_reportPartialProgressLabelf(progress_, "Initializing import...");
  nfread_reportTotalProgress(progress_, 0.0);
  bool ok = runTagLoop();
  // Closing can fail where the writes did not, so its result counts as a write error, unless an
  // error is already reported.
  if (ok && !binary_.close() && !failed())
    error("Cannot write to file.");
  text_.close();
  binary_.close();
  if (!ok || failed())
    return 1;
  // The index is saved before the END check: a text without END leaves both output files behind
  // but still returns 1.
  if (!saveIndex())
    return 1;
  if (!endSeen_) {
    error("[%END]: Missing tag.");
    return 1;
  }
  nfread_reportPartialProgressLabelf(progress_, "Import finished.");
  nfread_reportTotalProgress(progress_, 1.0);
  return 0;
}

bool NfImport::runTagLoop()
{
  std::string word;
  while (text_.skipToTag()) {
    if (!text_.readTagWord(word, TagLength))
      break;
    // Splits at the first dot only: "LOAD.CASE.NODAL.FORCE" gives LOAD and "CASE.NODAL.FORCE", and
    // a word without a dot gets an empty sub-tag.
    size_t point = word.find('.');
    std::string tag = word.substr(0, point);
    std::string subTag = point == std::string::npos ? std::string() : word.substr(point + 1);
    dispatch(tag, subTag);
    // Readers may leave write results unchecked, because a failed write is picked up here after
    // each tag.
    if (!failed() && binary_.failed())
      errorf("[%%%s]: Cannot write to file.", tag.c_str());
    if (failed())
      return false;
  }
  return writeModelPending();
}

bool NfImport::writeModelPending()
{
  // The && chain fixes the order in the binary file and stops at the first failure. Each part
  // clears its pending flag, so a call at END and another after the loop write nothing twice.
  return writeQuadratureCount() && writeElementColumns() && writeCaseArray(rezone_) &&
         writeCaseArray(reconstruct_);
}

void NfImport::dispatch(const std::string& tag, const std::string& subTag)
{
  if (tag == "REMARK")
    remarkTag(subTag);
  else if (tag == "HEADER")
    headerTag(subTag);
  else if (tag == "NODE")
    nodeTag(subTag);
  else if (tag == "NODAL")
    nodalTag(subTag);
  else if (tag == "MATERIAL")
    materialTag(subTag);
  else if (tag == "LOAD")
    loadTag(subTag);
  else if (tag == "INTEGRATION")
    integrationTag(subTag, nullptr);
  else if (tag == "ELEMENT")
    elementTag(subTag);
  else if (tag == "QUADRATURE")
    quadratureTag(subTag);
  else if (tag == "SECTION" || tag == "BEAM" || tag == "THICKNESS")
    warningf("[%%%s.%s]: Ignoring unrecognized tag.\n", tag.c_str(), subTag.c_str());
  else if (tag == "RESULT" || tag == "REZONE" || tag == "RECONSTRUCT") {
    // The model is flushed first, so its data lies ahead of what the results write, and missing
    // elements are reported before these tags are read.
    if (!writeQuadratureCount() || !writeElementColumns())
      return;
    if (tag == "RESULT")
      resultTag(subTag);
    else
      caseArrayTag(tag == "REZONE" ? rezone_ : reconstruct_, subTag);
  } else if (tag == "END") {
    if (!writeModelPending())
      return;
    if (resultsPending_) {
      // Cleared first so that a repeated END, which does not stop the tag loop, does not close the
      // case again.
      resultsPending_ = false;
      if (!closeCase())
        return;
    }
    endSeen_ = true;
  } else
    warnUnrecognized(tag, subTag);
}

// Also reached from outside the tag loop through nfread_integrationTag, hence the check for open
// files. The bytes written are added to *offset, not stored in it: 100 before and 56 written give
// 156.
int NfImport::integrationTag(const std::string& subTag, int64_t* offset)
{
  if (!binary_.isOpen() || !text_.isOpen())
    return nfread_reportError(error_, "Cannot open file.");
  int64_t start = binary_.offset();
  totalProgress();
  if (subTag == "ORDER")
    integrationOrders();
  else if (subTag == "QUADRATURE")
    quadratureTag(std::string());
  else if (subTag.compare(0, 11, "QUADRATURE.") == 0)
    quadratureTag(subTag.substr(11));
  if (offset)
    *offset += binary_.offset() - start;
  return failed() ? 1 : 0;
}

bool NfImport::saveIndex()
{
  std::string text = index_.indexText();
  FILE* file = fopen(indexPath_.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first in the expression so that it runs even after a short write; buffered
    // data may also fail to reach the disk only at this point.
    ok = fclose(file) == 0 && ok;
  }
  if (!ok)
    errorf("Cannot write index file: %s.", indexPath_.c_str());
  return ok;
}

// ---- exports ---------------------------------------------------------------

nfread_Import* nfread_createImport(const char* textPath, const char* binaryPath,
                                   const char* indexPath)
{
  auto* import = new (std::nothrow) nfread_Import(textPath, binaryPath, indexPath);
  // A handle without its error or progress object is not handed out, so the other functions can
  // use both without a test.
  if (import && !import->valid()) {
    delete import;
    return nullptr;
  }
  return import;
}

int nfread_convertInput(nfread_Import* import)
{
  if (!import)
    return 1;
  try {
    return import->convert();
  } catch (const std::bad_alloc&) {
    // Turns the exception into an error report and a return code, so that it does not leave the
    // exported function.
    return nfread_reportError(import->error(), "Cannot allocate memory.");
  }
}

void nfread_destroyImport(nfread_Import* import)
{
  delete import;
}

nfread_Error* nfread_getImportErrorHandler(nfread_Import* import)
{
  return import ? import->error() : nullptr;
}

nfread_Progress* nfread_getImportProgressHandler(nfread_Import* import)
{
  return import ? import->progress() : nullptr;
}

double nfread_getImportProgressRatio(const nfread_Import* import)
{
  return import ? import->progressRatio() : 0.0;
}

int nfread_checkBlockMore(nfread_Import* import, const char* tag)
{
  return import ? import->checkBlockMore(tag ? tag : "") : 1;
}

int nfread_checkBlockLess(nfread_Import* import, const char* tag)
{
  return import ? import->checkBlockLess(tag ? tag : "") : 1;
}

int nfread_integrationTag(nfread_Import* import, const char* tag, const char* subTag,
                          int64_t* offset)
{
  (void)tag; // always INTEGRATION
  if (!import)
    return 1;
  try {
    return import->integrationTag(subTag ? subTag : "", offset);
  } catch (const std::bad_alloc&) {
    return nfread_reportError(import->error(), "Cannot allocate memory.");
  }
}
