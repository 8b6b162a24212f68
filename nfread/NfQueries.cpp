// The query exports: counts and sizes from the index, values from the binary
// data file at the offsets it gives. Every index and id is checked against
// its table or count before anything is read.
#include "NfFile.h"
#include "NfFormat.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace NfTables;

namespace {

// The space before the number is part of the key: case 2 gives "RESULT.CASE.CASE 2". The id is not
// checked here; an unknown case yields a key that the index lookup does not find.
std::string caseKey(int caseId)
{
  return "RESULT.CASE.CASE " + nfIntText(caseId);
}

std::string stepKey(int caseId, int stepId)
{
  return caseKey(caseId) + ".STEP " + nfIntText(stepId);
}

// Case 2, step 5, kind 5 gives "RESULT.CASE.CASE 2.STEP 5.NODAL.VECTOR". The table is indexed
// without a check, so callers must run validKind first.
std::string kindKey(int caseId, int stepId, int kind)
{
  return stepKey(caseId, stepId) + "." + resultKinds[kind].keyName;
}

bool validKind(int kind)
{
  return kind >= 0 && kind < NumResultKinds;
}

// Must pass before typeKey or elementTypes[type] is used, since both index the table directly.
bool validType(int type)
{
  return type >= 0 && type < NumElementTypes;
}

std::string typeKey(int type)
{
  return std::string("ELEMENT.") + elementTypes[type].name;
}

// count values of 4 bytes at base.offsetKey; 1 when any byte was read.
int readCounted(nfread_File* file, const std::string& countPath, const std::string& offsetPath,
                int perRecord, void* buffer)
{
  int count;
  int64_t offset;
  // The null test has to come first. If the count or the offset is missing, the buffer is left
  // untouched.
  if (!file || !file->getInt(countPath, count) || !file->getOffset(offsetPath, offset))
    return 0;
  // Widening count before the multiplication keeps large blocks correct: 500,000,000 records of 6
  // values make 3,000,000,000, more than an int can hold.
  return file->readValues(offset, int64_t(count) * perRecord, buffer) > 0 ? 1 : 0;
}

// base carries its trailing dot, so "NODE.LABEL." and "NUM_LABELS" join into one key. Count, byte
// size and offset must all be present, or nothing is read.
int readLabelList(nfread_File* file, const std::string& base, const char* countKey,
                  char* labels)
{
  int count, bytes;
  int64_t offset;
  if (!file || !file->getInt(base + countKey, count) ||
      !file->getInt(base + "NUM_BYTES_LABEL", bytes) ||
      !file->getOffset(base + "OFFSET_LABEL", offset))
    return 0;
  return file->readLabels(offset, count, labels, bytes) > 0 ? 1 : 0;
}

// The case-label family returns the bytes read, and 1 for a count of 0.
int readCaseIds(nfread_File* file, const std::string& base, const char* countKey, int* ids)
{
  int count;
  int64_t offset;
  if (!file || !file->getInt(base + countKey, count))
    return 0;
  // Zero cases count as success, so this test comes before the offset lookup: an empty list needs
  // no OFFSET_ID key, and ids stays untouched.
  if (count == 0)
    return 1;
  if (!file->getOffset(base + "OFFSET_ID", offset))
    return 0;
  return int(file->readValues(offset, count, ids));
}

// Follows readCaseIds: the count is settled first, so an empty list needs neither a byte size nor
// an offset. As success is a byte count or 1, callers should test for nonzero, not for 1.
int readCaseLabels(nfread_File* file, const std::string& base, const char* countKey,
                   char* labels)
{
  int count, bytes;
  int64_t offset;
  if (!file || !file->getInt(base + countKey, count))
    return 0;
  if (count == 0)
    return 1;
  if (!file->getInt(base + "NUM_BYTES_LABEL", bytes) ||
      !file->getOffset(base + "OFFSET_LABEL", offset))
    return 0;
  return int(file->readLabels(offset, count, labels, bytes));
}

// Turning a null file into 0 lets callers such as nfread_getResStepIds test the count alone before
// they use file.
int intAt(nfread_File* file, const std::string& path)
{
  return file ? file->intOr0(path) : 0;
}

const char* textAt(nfread_File* file, const std::string& path)
{
  return file ? file->getString(path) : nullptr;
}

// Keeps presence apart from value: 1 means *value was set, possibly to 0, while 0 means the key
// was not found and *value is unchanged.
int intInto(nfread_File* file, const std::string& path, int* value)
{
  int v;
  if (!file || !value || !file->getInt(path, v))
    return 0;
  *value = v;
  return 1;
}

int floatInto(nfread_File* file, const std::string& path, float* value)
{
  float v;
  if (!file || !value || !file->getFloat(path, v))
    return 0;
  *value = v;
  return 1;
}

// Values of entry i (components reals each) of a result column.
int entryAt(nfread_File* file, int caseId, int stepId, int kind, int column, int64_t first,
            int64_t length, float* data)
{
  // first and length count single reals, not entries or bytes, so callers multiply by the number
  // of components before they get here.
  if (!file || !validKind(kind) || !data)
    return 0;
  return int(file->resultValues(caseId, stepId, kind, column, first, length, data));
}

} // namespace

// ---- handle ----------------------------------------------------------------

nfread_File* nfread_createFile(const char* binaryPath, const char* indexPath)
{
  // A failed allocation and an object that is not valid() both end as null. Otherwise the caller
  // owns the handle and gives it back through nfread_destroyFile.
  auto* file = new (std::nothrow) nfread_File(binaryPath, indexPath);
  if (file && !file->valid()) {
    delete file;
    return nullptr;
  }
  return file;
}

int nfread_openFile(nfread_File* file)
{
  // A null handle has no error handler to report through, so only the nonzero result signals the
  // failure.
  if (!file)
    return 1;
  try {
    return file->open();
  } catch (const std::bad_alloc&) {
    // Keeps the exception from reaching the caller. The file is closed before the error is
    // reported, so a half-finished open() does not stay behind.
    file->close();
    return nfread_reportError(file->error(), "Cannot allocate element data.");
  }
}

// The handle itself stays allocated after this; nfread_destroyFile is what frees it.
void nfread_closeFile(nfread_File* file)
{
  if (file)
    file->close();
}

void nfread_destroyFile(nfread_File* file)
{
  delete file;
}

nfread_Error* nfread_getFileErrorHandler(nfread_File* file)
{
  return file ? file->error() : nullptr;
}

// ---- nodes -----------------------------------------------------------------

int nfread_getNumNodes(nfread_File* file)
{
  return intAt(file, "NODE.NUM_NODES");
}

namespace {
// Callers size coordinate buffers by the node count, so a coordinate block
// larger than that is not read; without a count (reported as 0) nothing is.
bool coordinatesFit(nfread_File* file)
{
  // With 100 nodes, up to 100 coordinates pass; 101 makes both coordinate getters return 0 and
  // leave their buffers alone.
  int coordinates, nodes;
  return file && file->getInt("NODE.COORD.NUM_COORDS", coordinates) &&
         file->getInt("NODE.NUM_NODES", nodes) && coordinates <= nodes;
}
} // namespace

int nfread_getNodeCoordIds(nfread_File* file, int* ids)
{
  if (!coordinatesFit(file))
    return 0;
  return readCounted(file, "NODE.COORD.NUM_COORDS", "NODE.COORD.OFFSET_ID", 1, ids);
}

int nfread_getNodeCoords(nfread_File* file, float* coords)
{
  if (!coordinatesFit(file))
    return 0;
  // Each node takes three floats, so a buffer for 100 nodes needs 300.
  return readCounted(file, "NODE.COORD.NUM_COORDS", "NODE.COORD.OFFSET_COORD", 3, coords);
}

int nfread_getNumNodeLabels(nfread_File* file)
{
  return intAt(file, "NODE.LABEL.NUM_LABELS");
}

int nfread_getNodeLabelsSize(nfread_File* file)
{
  return intAt(file, "NODE.LABEL.NUM_BYTES_LABEL");
}

int nfread_getNodeLabelIds(nfread_File* file, int* ids)
{
  return readCounted(file, "NODE.LABEL.NUM_LABELS", "NODE.LABEL.OFFSET_ID", 1, ids);
}

int nfread_getNodeLabels(nfread_File* file, char* labels)
{
  return readLabelList(file, "NODE.LABEL.", "NUM_LABELS", labels);
}

int nfread_getNumNodeSupports(nfread_File* file)
{
  return intAt(file, "NODE.SUPPORT.NUM_SUPPORTS");
}

int nfread_getNodeSupportIds(nfread_File* file, int* ids)
{
  return readCounted(file, "NODE.SUPPORT.NUM_SUPPORTS", "NODE.SUPPORT.OFFSET_ID", 1, ids);
}

int nfread_getNodeSupports(nfread_File* file, int* supports)
{
  // Six ints per support, in a buffer of six times nfread_getNumNodeSupports.
  return readCounted(file, "NODE.SUPPORT.NUM_SUPPORTS", "NODE.SUPPORT.OFFSET_SUPPORT", 6,
                     supports);
}

// ---- elements --------------------------------------------------------------

int nfread_getNumElements(nfread_File* file)
{
  return intAt(file, "ELEMENT.NUM_ELEMENTS");
}

int nfread_getNumElementsOfType(nfread_File* file, int type)
{
  return validType(type) ? intAt(file, typeKey(type) + ".NUM_ELEMENTS") : 0;
}

namespace {
// Columns 0 to 3 hold one int per element, and column 4 (NODE_ID) one int per node of the type.
// The 0 for other columns doubles as the check that keeps elementColumns[column] within its table.
// type must already be valid.
int valuesPerElement(int type, int column)
{
  return column >= 0 && column < 4 ? 1 : column == 4 ? elementTypes[type].nodes : 0;
}
} // namespace

// Gives the number of ints that nfread_getEleData writes, not bytes. Ten T6 elements need 10 for
// column 0 and 60 for column 4. An unknown column gives 0.
int nfread_getEleDataSize(nfread_File* file, int type, int column)
{
  if (!validType(type))
    return 0;
  return nfread_getNumElementsOfType(file, type) * valuesPerElement(type, column);
}

int nfread_getEleData(nfread_File* file, int type, int column, int* data)
{
  // Both tests must come before the keys are built, because type and column index tables there.
  if (!validType(type) || valuesPerElement(type, column) == 0)
    return 0;
  return readCounted(file, typeKey(type) + ".NUM_ELEMENTS",
                     typeKey(type) + ".OFFSET_" + elementColumns[column],
                     valuesPerElement(type, column), data);
}

int nfread_getEleDataAt(nfread_File* file, int type, int column, int elementId, int* data)
{
  if (!file || !validType(type) || valuesPerElement(type, column) == 0)
    return 0;
  int count;
  int64_t offset;
  if (!file->getInt(typeKey(type) + ".NUM_ELEMENTS", count) ||
      !file->getOffset(typeKey(type) + ".OFFSET_" + elementColumns[column], offset))
    return 0;
  // The position is the element's place within the block of its own type, not in the whole model.
  // A negative place or one past the type's count ends the call before any read.
  int position = file->elementPosition(type, elementId);
  if (position < 0 || position >= count)
    return 0;
  const int per = valuesPerElement(type, column);
  // Values take 4 bytes each, so the NODE_ID entry at position 2 of a T3 block starts 4 * 2 * 3 =
  // 24 bytes in and is 3 values long.
  return file->readValues(offset + 4 * int64_t(position) * per, per, data) > 0 ? 1 : 0;
}

int nfread_getEleNumNodes(int type)
{
  return validType(type) ? elementTypes[type].nodes : 0;
}

const char* nfread_getEleTypeLabel(int type)
{
  return validType(type) ? elementTypes[type].name : nullptr;
}

// resequence must have room for one int per node of the type, such as 20 for BRICK20.
int nfread_getEleResequence(nfread_File* file, int type, int* resequence)
{
  if (!file || !validType(type) || !resequence)
    return 0;
  return file->arrayInts(typeKey(type) + ".RESEQUENCE", elementTypes[type].nodes, resequence)
           ? 1
           : 0;
}

int nfread_getNumEleLabels(nfread_File* file)
{
  return intAt(file, "ELEMENT.LABEL.NUM_LABELS");
}

int nfread_getEleLabelsSize(nfread_File* file)
{
  return intAt(file, "ELEMENT.LABEL.NUM_BYTES_LABEL");
}

int nfread_getEleLabelIds(nfread_File* file, int* ids)
{
  return readCounted(file, "ELEMENT.LABEL.NUM_LABELS", "ELEMENT.LABEL.OFFSET_ID", 1, ids);
}

int nfread_getEleLabels(nfread_File* file, char* labels)
{
  return readLabelList(file, "ELEMENT.LABEL.", "NUM_LABELS", labels);
}

// ---- header and remarks ----------------------------------------------------

const char* nfread_getHeader(nfread_File* file) { return textAt(file, "HEADER.INFO"); }
const char* nfread_getHeaderAuthor(nfread_File* file) { return textAt(file, "HEADER.AUTHOR"); }
const char* nfread_getHeaderDate(nfread_File* file) { return textAt(file, "HEADER.DATE"); }
const char* nfread_getHeaderVersion(nfread_File* file) { return textAt(file, "HEADER.VERSION"); }
const char* nfread_getHeaderTitle(nfread_File* file) { return textAt(file, "HEADER.TITLE"); }

const char* nfread_getHeaderAnalysis(nfread_File* file)
{
  return textAt(file, "HEADER.ANALYSIS.TYPE");
}

const char* nfread_getHeaderAnalysisAlgorithm(nfread_File* file)
{
  return textAt(file, "HEADER.ANALYSIS.ALGORITHM");
}

// Returns whether the entry exists, with the number itself in *value, as do the other numeric
// analysis getters below.
int nfread_getHeaderAnalysisMaximumSteps(nfread_File* file, int* value)
{
  return intInto(file, "HEADER.ANALYSIS.MAXIMUM_STEPS", value);
}

int nfread_getHeaderAnalysisMaximumIterations(nfread_File* file, int* value)
{
  return intInto(file, "HEADER.ANALYSIS.MAXIMUM_ITERATIONS", value);
}

int nfread_getHeaderAnalysisPrintSteps(nfread_File* file, int* value)
{
  return intInto(file, "HEADER.ANALYSIS.PRINT_STEPS", value);
}

int nfread_getHeaderAnalysisTimeSteps(nfread_File* file, float* value)
{
  return floatInto(file, "HEADER.ANALYSIS.TIME_STEPS", value);
}

int nfread_getHeaderAnalysisTolerance(nfread_File* file, float* value)
{
  return floatInto(file, "HEADER.ANALYSIS.TOLERANCE", value);
}

int nfread_getHeaderAnalysisError(nfread_File* file, float* value)
{
  return floatInto(file, "HEADER.ANALYSIS.ERROR", value);
}

int nfread_getNumRemarks(nfread_File* file)
{
  return file ? file->arrayLength("REMARK") : 0;
}

const char* nfread_getRemark(nfread_File* file, int index)
{
  if (!file || index < 0 || index >= nfread_getNumRemarks(file))
    return nullptr;
  // Callers count remarks from 0 while the index array counts from 1, so index 0 fetches entry 1.
  // The range test above uses the caller's numbering.
  return file->arrayString("REMARK", index + 1);
}

// ---- integration -----------------------------------------------------------

int nfread_getNumIntegrationOrders(nfread_File* file)
{
  return intAt(file, "INTEGRATION.ORDER.NUM_ORDERS");
}

int nfread_getIntegrationOrderIds(nfread_File* file, int* ids)
{
  return readCounted(file, "INTEGRATION.ORDER.NUM_ORDERS", "INTEGRATION.ORDER.OFFSET_ID", 1,
                     ids);
}

int nfread_getIntegrationOrders(nfread_File* file, int* orders)
{
  // Six ints per order, so the buffer needs six times nfread_getNumIntegrationOrders.
  return readCounted(file, "INTEGRATION.ORDER.NUM_ORDERS", "INTEGRATION.ORDER.OFFSET_ORDER", 6,
                     orders);
}

int nfread_getNumQuadratures(nfread_File* file)
{
  return intAt(file, "INTEGRATION.QUADRATURE.NUM_QUADRATURES");
}

// Also serves as the validity test for shapes: the quadrature functions below take 0 as "no such
// shape". This works because each row of quadShapes has at least one order; a row with 0 would be
// rejected as invalid.
int nfread_getQuadDim(int shape)
{
  return shape >= 0 && shape < NumQuadShapes ? quadShapes[shape].orders : 0;
}

namespace {
// Indexes quadShapes directly, so nfread_getQuadDim has to accept the shape first.
std::string shapeKey(int shape)
{
  return std::string("INTEGRATION.QUADRATURE.GAUSS.") + quadShapes[shape].name;
}
} // namespace

int nfread_getNumQuadraturesOfType(nfread_File* file, int shape)
{
  return nfread_getQuadDim(shape) ? intAt(file, shapeKey(shape) + ".NUM_QUADRATURES") : 0;
}

int nfread_getQuadIds(nfread_File* file, int shape, int* ids)
{
  if (!nfread_getQuadDim(shape))
    return 0;
  return readCounted(file, shapeKey(shape) + ".NUM_QUADRATURES", shapeKey(shape) + ".OFFSET_ID",
                     1, ids);
}

int nfread_getQuadOrders(nfread_File* file, int shape, int* orders)
{
  if (!nfread_getQuadDim(shape))
    return 0;
  // The number of ints per quadrature depends on the shape: four CUBE entries fill 12 ints, four
  // TRIANGLE entries only 4.
  return readCounted(file, shapeKey(shape) + ".NUM_QUADRATURES",
                     shapeKey(shape) + ".OFFSET_ORDER", quadShapes[shape].orders, orders);
}

// ---- materials -------------------------------------------------------------

namespace {
// Overload for materials; the three-argument kindKey above builds result keys. This one indexes
// materialKinds unchecked, so validMaterialKind must come first.
std::string kindKey(int kind)
{
  return std::string("MATERIAL.") + materialKinds[kind].name;
}

bool validMaterialKind(int kind)
{
  return kind >= 0 && kind < NumMaterialKinds;
}

std::string propertyKey(int property)
{
  return std::string("MATERIAL.PROPERTY.") + materialProperties[property];
}

bool validProperty(int property)
{
  return property >= 0 && property < NumMaterialProperties;
}

// Expects records from calloc: entries not filled yet hold null values, and free accepts null.
// That lets a half-built array be released with the full count.
void freeGeneric(nfread_MaterialGeneric* records, int count)
{
  for (int i = 0; i < count; ++i)
    free(records[i].values);
  free(records);
}
} // namespace

int nfread_getNumMaterials(nfread_File* file)
{
  return intAt(file, "MATERIAL.NUM_MATERIALS");
}

int nfread_getNumMaterialsOfType(nfread_File* file, int kind)
{
  return validMaterialKind(kind) ? intAt(file, kindKey(kind) + ".NUM_MATERIALS") : 0;
}

// Allocates the records and passes them to the caller through *data, which is set only on success.
// Kinds with a fixed number of reals come back as one flat block, while GENERIC gives an array of
// structs that each own a values array. Release both with nfread_freeMaterialData.
int nfread_getMaterialData(nfread_File* file, int kind, void** data)
{
  if (!file || !data || !validMaterialKind(kind))
    return 0;
  int count, bytes;
  int64_t offset;
  // A missing or non-positive count or size, or a size that is not a whole number of 4-byte words,
  // is refused before anything is allocated.
  if (!file->getInt(kindKey(kind) + ".NUM_MATERIALS", count) || count <= 0 ||
      !file->getInt(kindKey(kind) + ".NUM_BYTES", bytes) || bytes <= 0 || bytes % 4 != 0 ||
      !file->getOffset(kindKey(kind) + ".OFFSET", offset))
    return 0;
  std::vector<int32_t> words;
  try {
    // The size comes from the file, so it may ask for more memory than there is; the call then
    // returns 0 instead of letting the exception out.
    words.resize(size_t(bytes / 4));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (file->readValues(offset, int64_t(words.size()), words.data()) == 0)
    return 0;
  const int reals = materialKinds[kind].reals;
  if (reals >= 0) {
    // A record is one word plus the reals of its kind. ISOTROPIC has 2 reals, so a record is 3
    // words, and 5 materials must take exactly 15 words or 60 bytes; any other size returns 0.
    const size_t recordWords = size_t(1 + reals);
    if (words.size() != recordWords * size_t(count))
      return 0;
    // The block outlives this call and is later released with free, so it has to come from malloc
    // rather than from the vector.
    void* records = malloc(words.size() * 4);
    if (!records)
      return 0;
    memcpy(records, words.data(), words.size() * 4);
    *data = records;
    return 1;
  }
  // Zeroed memory matters here: freeGeneric may run before all values pointers have been set.
  auto* records =
    static_cast<nfread_MaterialGeneric*>(calloc(size_t(count), sizeof(nfread_MaterialGeneric)));
  if (!records)
    return 0;
  // GENERIC records vary in length: an id, a value count, then the values. The words 7, 2, a, b,
  // 9, 1, c hold two records, starting at 0 and 4, and at ends on 7.
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    // The order of the tests matters. The two leading words must exist before the count is read,
    // and a negative count must be refused before the cast to size_t. Since at + 2 is within the
    // words by then, the subtraction cannot wrap around.
    if (at + 2 > words.size() || words[at + 1] < 0 ||
        size_t(words[at + 1]) > words.size() - at - 2) {
      freeGeneric(records, count);
      return 0;
    }
    records[i].id = words[at];
    records[i].numValues = words[at + 1];
    // At least one float is requested even for a record without values, because malloc(0) may
    // return null, which would look like a failed allocation.
    records[i].values = static_cast<float*>(malloc(4 * size_t(std::max(records[i].numValues, 1))));
    if (!records[i].values) {
      freeGeneric(records, count);
      return 0;
    }
    memcpy(records[i].values, &words[at + 2], 4 * size_t(records[i].numValues));
    at += 2 + size_t(records[i].numValues);
  }
  *data = records;
  return 1;
}

// Pass the same file and kind as for nfread_getMaterialData. The kind decides how the memory is
// released, and the number of records is looked up again in the index, so call this while the file
// is still open.
int nfread_freeMaterialData(nfread_File* file, int kind, void* data)
{
  // Rejects a null file and an invalid kind as well, since both give a count of 0; only then may
  // materialKinds[kind] be read.
  const int count = nfread_getNumMaterialsOfType(file, kind);
  if (!data || count <= 0)
    return 0;
  if (materialKinds[kind].reals < 0)
    freeGeneric(static_cast<nfread_MaterialGeneric*>(data), count);
  else
    free(data);
  return 1;
}

int nfread_getNumMaterialLabels(nfread_File* file)
{
  return intAt(file, "MATERIAL.LABEL.NUM_LABELS");
}

int nfread_getMaterialLabelsSize(nfread_File* file)
{
  return intAt(file, "MATERIAL.LABEL.NUM_BYTES_LABEL");
}

int nfread_getMaterialLabelIds(nfread_File* file, int* ids)
{
  return readCounted(file, "MATERIAL.LABEL.NUM_LABELS", "MATERIAL.LABEL.OFFSET_ID", 1, ids);
}

int nfread_getMaterialLabels(nfread_File* file, char* labels)
{
  return readLabelList(file, "MATERIAL.LABEL.", "NUM_LABELS", labels);
}

int nfread_getMaterialPropertyNumValues(nfread_File* file, int property)
{
  return validProperty(property) ? intAt(file, propertyKey(property) + ".NUM_VALUES") : 0;
}

int nfread_getMaterialPropertyNumDimensions(nfread_File* file, int property)
{
  return validProperty(property) ? intAt(file, propertyKey(property) + ".NUM_DIMENSIONS") : 0;
}

int nfread_getMaterialPropertyIds(nfread_File* file, int property, int* ids)
{
  if (!validProperty(property))
    return 0;
  return readCounted(file, propertyKey(property) + ".NUM_VALUES",
                     propertyKey(property) + ".OFFSET_ID", 1, ids);
}

int nfread_getMaterialPropertyValues(nfread_File* file, int property, float* values)
{
  // An invalid property gives 0 dimensions, so this test also guards propertyKey below. The buffer
  // needs NUM_VALUES times this many floats.
  const int dimensions = nfread_getMaterialPropertyNumDimensions(file, property);
  if (dimensions <= 0)
    return 0;
  return readCounted(file, propertyKey(property) + ".NUM_VALUES",
                     propertyKey(property) + ".OFFSET_VALUES", dimensions, values);
}

// ---- loads -----------------------------------------------------------------

int nfread_getLoadNumCases(nfread_File* file)
{
  return intAt(file, "LOAD.NUM_CASES");
}

int nfread_getLoadCaseLabelsSize(nfread_File* file)
{
  return intAt(file, "LOAD.NUM_BYTES_LABEL");
}

int nfread_getLoadCaseIds(nfread_File* file, int* ids)
{
  return readCaseIds(file, "LOAD.", "NUM_CASES", ids);
}

int nfread_getLoadCaseLabels(nfread_File* file, char* labels)
{
  return readCaseLabels(file, "LOAD.", "NUM_CASES", labels);
}

namespace {
// Load case 1 with kind 0 gives "LOAD.CASE.CASE 1.NODAL.FORCE". Callers check kind before this
// reads loadKinds.
std::string loadKey(int loadCase, int kind)
{
  return "LOAD.CASE.CASE " + nfIntText(loadCase) + "." + loadKinds[kind];
}
} // namespace

int nfread_getNumLoadsOfType(nfread_File* file, int loadCase, int kind)
{
  if (kind < 0 || kind >= NumLoadKinds)
    return 0;
  return intAt(file, loadKey(loadCase, kind) + ".NUM_LOADS");
}

int nfread_getLoads(nfread_File* file, int loadCase, int kind, void* loads)
{
  // Only kind 0, NODAL.FORCE, is read, as 7 four-byte values per load. Other kinds return 0 even
  // when nfread_getNumLoadsOfType gives a count for them.
  if (kind != 0)
    return 0;
  return readCounted(file, loadKey(loadCase, kind) + ".NUM_LOADS",
                     loadKey(loadCase, kind) + ".OFFSET_LOAD", 7, loads);
}

// ---- results ---------------------------------------------------------------

int nfread_getResNumCases(nfread_File* file)
{
  return intAt(file, "RESULT.NUM_CASES");
}

int nfread_getResCaseLabelsSize(nfread_File* file)
{
  return intAt(file, "RESULT.NUM_BYTES_LABEL");
}

int nfread_getResCaseIds(nfread_File* file, int* ids)
{
  return readCaseIds(file, "RESULT.", "NUM_CASES", ids);
}

int nfread_getResCaseLabels(nfread_File* file, char* labels)
{
  return readCaseLabels(file, "RESULT.", "NUM_CASES", labels);
}

int nfread_getResNumSteps(nfread_File* file, int caseId)
{
  return intAt(file, caseKey(caseId) + ".NUM_STEPS");
}

int nfread_getResStepLabelsSize(nfread_File* file, int caseId)
{
  return intAt(file, caseKey(caseId) + ".NUM_BYTES_LABEL");
}

int nfread_getResStepIds(nfread_File* file, int caseId, int* ids)
{
  int64_t offset;
  const int steps = nfread_getResNumSteps(file, caseId);
  // A null file gives 0 steps, so testing steps first is what keeps file from being used when
  // null.
  if (steps <= 0 || !file->getOffset(caseKey(caseId) + ".OFFSET_ID", offset))
    return 0;
  return int(file->readValues(offset, steps, ids));
}

int nfread_getResStepLabels(nfread_File* file, int caseId, char* labels)
{
  int bytes;
  int64_t offset;
  const int steps = nfread_getResNumSteps(file, caseId);
  if (steps <= 0 || !file->getInt(caseKey(caseId) + ".NUM_BYTES_LABEL", bytes) ||
      !file->getOffset(caseKey(caseId) + ".OFFSET_LABEL", offset))
    return 0;
  // Returns the bytes read, but unlike the case labels a count of 0 gives 0 here, not 1.
  return int(file->readLabels(offset, steps, labels, bytes));
}

float nfread_getResStepTime(nfread_File* file, int caseId, int stepId)
{
  // A missing time comes back as 0.0, the same as a stored 0; nfread_hasResStepTime tells the two
  // apart.
  float value = 0.0f;
  return floatInto(file, stepKey(caseId, stepId) + ".TIME_STEP", &value) ? value : 0.0f;
}

int nfread_hasResStepTime(nfread_File* file, int caseId, int stepId)
{
  return file && file->has(stepKey(caseId, stepId) + ".TIME_STEP") ? 1 : 0;
}

float nfread_getResStepFactor(nfread_File* file, int caseId, int stepId)
{
  // As with the step time, 0.0 can mean a missing factor; nfread_hasResStepFactor settles it.
  float value = 0.0f;
  return floatInto(file, stepKey(caseId, stepId) + ".LOAD_FACTOR", &value) ? value : 0.0f;
}

int nfread_hasResStepFactor(nfread_File* file, int caseId, int stepId)
{
  return file && file->has(stepKey(caseId, stepId) + ".LOAD_FACTOR") ? 1 : 0;
}

int nfread_getResNumFields(nfread_File* file, int caseId, int stepId, int kind)
{
  return validKind(kind) ? intAt(file, kindKey(caseId, stepId, kind) + ".NUM_FIELDS") : 0;
}

int nfread_getResFieldLabelsSize(nfread_File* file, int caseId, int stepId, int kind)
{
  return validKind(kind) ? intAt(file, kindKey(caseId, stepId, kind) + ".NUM_BYTES") : 0;
}

int nfread_getResFieldLabels(nfread_File* file, int caseId, int stepId, int kind, char* labels)
{
  if (!file || !validKind(kind))
    return 0;
  const std::string base = kindKey(caseId, stepId, kind);
  int count, bytes;
  int64_t offset;
  // Field names sit under the kind's own key, while the values use a separate key that ends in
  // "_DATA".
  if (!file->getInt(base + ".NUM_FIELDS", count) || !file->getInt(base + ".NUM_BYTES", bytes) ||
      !file->getOffset(base + ".OFFSET", offset))
    return 0;
  return int(file->readLabels(offset, count, labels, bytes));
}

// Gives 0 only when the column is marked exactly "INTEGER". A missing entry, another text, a null
// file or an invalid kind all give 1.
int nfread_getResFieldDataType(nfread_File* file, int caseId, int stepId, int kind, int column)
{
  if (!validKind(kind))
    return 1;
  const char* type =
    textAt(file, kindKey(caseId, stepId, kind) + ".DATATYPE_COL_" + nfIntText(column));
  return type && strcmp(type, "INTEGER") == 0 ? 0 : 1;
}

int nfread_getResFieldDataSize(nfread_File* file, int caseId, int stepId, int kind)
{
  // "_DATA" is appended without a dot, so it extends the last part of the key: "NODAL.VECTOR"
  // becomes "NODAL.VECTOR_DATA.SIZE".
  return validKind(kind) ? intAt(file, kindKey(caseId, stepId, kind) + "_DATA.SIZE") : 0;
}

int nfread_getResFieldData(nfread_File* file, int caseId, int stepId, int kind, int column,
                           float* data)
{
  int64_t offset;
  int size;
  // resultColumn fills in where the column starts and how many values it has; size is a count of
  // 4-byte values, not bytes.
  if (!file || !validKind(kind) || !file->resultColumn(caseId, stepId, kind, column, offset, size))
    return 0;
  return int(file->readValues(offset, size, data));
}

int nfread_getResNodalDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                             int nodeId, float* data)
{
  // Ids start at 1, so 0 or less would place the read before the start of the column.
  if (!validKind(kind) || nodeId < 1)
    return 0;
  const int k = resultKinds[kind].components;
  // Each node takes k values in a row. For node 5 of a vector kind, k is 3, so the read starts at
  // value 12 and covers 3.
  return entryAt(file, caseId, stepId, kind, column, int64_t(nodeId - 1) * k, k, data);
}

int nfread_getResEleDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                           int elementId, float* data)
{
  // Element values are laid out by id just like nodal ones, one group of k per element, so the
  // same arithmetic applies.
  return nfread_getResNodalDataAt(file, caseId, stepId, kind, column, elementId, data);
}

int nfread_getResEleNodalDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                                int elementId, float* data)
{
  // The id must lie within the model because e picks out data kept per element below.
  if (!file || !validKind(kind) || elementId < 1 || elementId > file->numElements())
    return 0;
  const int k = resultKinds[kind].components;
  const int e = elementId - 1;
  // The offset is in bytes for one component. Dividing by 4 gives a value position and k scales
  // it: an offset of 28 is 7 values, so with 6 components the read starts at 42. The length is the
  // element's node count times k.
  return entryAt(file, caseId, stepId, kind, column, file->elementNodalOffset(e) / 4 * k,
                 int64_t(file->elementNodes(e)) * k, data);
}

int nfread_getResEleGaussDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                                int elementId, float* data)
{
  if (!file || !validKind(kind) || elementId < 1 || elementId > file->numElements())
    return 0;
  const int k = resultKinds[kind].components;
  const int e = elementId - 1;
  // Same arithmetic as for element nodes, but with the offset and number of Gauss points.
  return entryAt(file, caseId, stepId, kind, column, file->elementGaussOffset(e) / 4 * k,
                 int64_t(file->elementGaussPoints(e)) * k, data);
}

namespace {
int readElementCounts(nfread_File* file, const char* offsetKey, int* counts)
{
  int64_t offset;
  const int n = nfread_getNumElements(file);
  // n is 0 for a null file, so file is not used then. The block holds one int per element.
  if (n <= 0 || !file->getOffset(std::string("RESULT.") + offsetKey, offset))
    return 0;
  return int(file->readValues(offset, n, counts));
}

void fillOffsets(nfread_File* file, const char* offsetKey, int* offsets)
{
  const int n = nfread_getNumElements(file);
  if (n <= 0 || !offsets)
    return;
  // Counts go into a buffer of their own, so a failed read leaves offsets as the caller had it.
  std::vector<int> counts(static_cast<size_t>(n));
  if (readElementCounts(file, offsetKey, counts.data()) == 0)
    return;
  // Counts from the file are not trusted to keep the sums inside an int.
  int64_t sum = 0;
  for (int e = 0; e < n; ++e) {
    // The sum runs in 64 bits and is capped only when stored, so large totals level off at INT_MAX
    // instead of turning negative.
    offsets[e] = int(std::min<int64_t>(sum, INT_MAX));
    // Each offset is the byte position, for one component, after all earlier elements: counts 3,
    // 4, 6 give 0, 12, 28. Negative counts add nothing, so offsets never decrease.
    sum += 4 * int64_t(std::max(counts[size_t(e)], 0));
  }
}
} // namespace

int nfread_getResEleNodalNumNodesArray(nfread_File* file, int* counts)
{
  return file ? readElementCounts(file, "OFFSET_ELE_NODAL_NUM_NODES", counts) : 0;
}

int nfread_getResEleGaussNumNodesArray(nfread_File* file, int* counts)
{
  return file ? readElementCounts(file, "OFFSET_ELE_GAUSS_NUM_NODES", counts) : 0;
}

void nfread_getResEleNodalOffsetArray(nfread_File* file, int* offsets)
{
  if (file)
    fillOffsets(file, "OFFSET_ELE_NODAL_NUM_NODES", offsets);
}

void nfread_getResEleGaussOffsetArray(nfread_File* file, int* offsets)
{
  if (file)
    fillOffsets(file, "OFFSET_ELE_GAUSS_NUM_NODES", offsets);
}

// ---- REZONE and RECONSTRUCT ------------------------------------------------

int nfread_hasRezone(nfread_File* file)
{
  // Looks for the same key that nfread_getRezoneArray needs for its read.
  return file && file->has("REZONE.OFFSET_ID") ? 1 : 0;
}

int nfread_hasReconstruct(nfread_File* file)
{
  return file && file->has("RECONSTRUCT.OFFSET_ID") ? 1 : 0;
}

namespace {
int readCaseArray(nfread_File* file, const std::string& name, int* cases)
{
  int64_t offset;
  const int n = nfread_getNumElements(file);
  // Reads one int per element, so cases must hold nfread_getNumElements values. Returns 0 when the
  // array is absent or the model has no elements.
  if (!file || n <= 0 || !file->getOffset(name + ".OFFSET_ID", offset))
    return 0;
  return file->readValues(offset, n, cases) > 0 ? 1 : 0;
}
} // namespace

int nfread_getRezoneArray(nfread_File* file, int* cases)
{
  return readCaseArray(file, "REZONE", cases);
}

int nfread_getReconstructArray(nfread_File* file, int* cases)
{
  return readCaseArray(file, "RECONSTRUCT", cases);
}
