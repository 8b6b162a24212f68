// Readers of the model tags: REMARK, HEADER, NODE, NODAL, MATERIAL, LOAD,
// INTEGRATION, QUADRATURE, ELEMENT, REZONE and RECONSTRUCT, with their
// deferred writes.
#include "NfImport.h"
#include "NfFormat.h"

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace NfTables;

namespace {
// Gauss points of one rule stay far below this; it keeps point counts times
// components inside 32 bits.
constexpr int64_t MaxQuadraturePoints = 1 << 20;

// Splits the path at its last dot: "ANALYSIS.TOLERANCE" sets the key TOLERANCE in the sub-table
// ANALYSIS, while a path without a dot sets a key in the given table itself.
void setAtPath(NfIndexTable& table, const std::string& path, double value)
{
  size_t point = path.rfind('.');
  if (point == std::string::npos)
    table.setNumber(path, value);
  else
    table.table(path.substr(0, point)).setNumber(path.substr(point + 1), value);
}

void setAtPath(NfIndexTable& table, const std::string& path, const std::string& value)
{
  size_t point = path.rfind('.');
  if (point == std::string::npos)
    table.setString(path, value);
  else
    table.table(path.substr(0, point)).setString(path.substr(point + 1), value);
}
} // namespace

void NfImport::remarkTag(const std::string& subTag)
{
  if (!subTag.empty()) {
    warnUnrecognized("REMARK", subTag);
    return;
  }
  NfIndexTable& remarks = index_.table("REMARK");
  // Remarks are numbered from 1: with two stored, the next goes to 3, so repeated REMARK tags
  // extend the list.
  remarks.setString(remarks.arrayLength() + 1, text_.readFreeText());
}

void NfImport::headerTag(const std::string& subTag)
{
  enum Form { FreeText, Word, Label, Integer, Real, Units };
  struct Entry {
    const char* subTag;
    Form form;
    const char* key;
  };
  // Each row gives a sub-tag, how its value is read and the key path it lands in. The spellings
  // can differ: a dot in the key path opens a sub-table, so MAXIMUM.STEPS becomes MAXIMUM_STEPS.
  static const Entry entries[] = {
    {"", FreeText, "INFO"},
    {"AUTHOR", FreeText, "AUTHOR"},
    {"DATE", FreeText, "DATE"},
    {"VERSION", Word, "VERSION"},
    {"TITLE", Label, "TITLE"},
    {"ANALYSIS", Label, "ANALYSIS.TYPE"},
    {"ANALYSIS.MAXIMUM.STEPS", Integer, "ANALYSIS.MAXIMUM_STEPS"},
    {"ANALYSIS.TIME.STEPS", Real, "ANALYSIS.TIME_STEPS"},
    {"ANALYSIS.TOLERANCE", Real, "ANALYSIS.TOLERANCE"},
    {"ANALYSIS.MAXIMUM.ITERATIONS", Integer, "ANALYSIS.MAXIMUM_ITERATIONS"},
    {"ANALYSIS.ALGORITHM", Label, "ANALYSIS.ALGORITHM"},
    {"ANALYSIS.ERROR", Real, "ANALYSIS.ERROR"},
    {"ANALYSIS.PRINT.STEPS", Integer, "ANALYSIS.PRINT_STEPS"},
    {"PRINT.ELEMENT.NODAL.SCALAR", Integer, "PRINT_ELEMENT_NODAL_SCALAR"},
    {"PRINT.ELEMENT.GAUSS.SCALAR", Integer, "PRINT_ELEMENT_GAUSS_SCALAR"},
    {"ERROR.ESTIMATOR", Label, "ERROR_ESTIMATOR"},
    {"ERROR.PERCENTAGE", Real, "ERROR_PERCENTAGE"},
    {"SMOOTH.PROCEDURE", Label, "SMOOTH_PROCEDURE"},
    {"SMOOTH.BETA_FACTOR", Real, "SMOOTH_BETA_FACTOR"},
    {"UNITS", Units, "UNITS"}};

  for (const Entry& entry : entries) {
    if (subTag != entry.subTag)
      continue;
    NfIndexTable& header = index_.table("HEADER");
    std::string text;
    int integer;
    float real;
    // A value that cannot be read stores no key.
    switch (entry.form) {
    case FreeText:
      setAtPath(header, entry.key, text_.readFreeText());
      break;
    case Word:
      if (text_.readWord(text, NfTextReader::LabelLength))
        setAtPath(header, entry.key, text);
      break;
    case Label:
      if (text_.readLabel(text))
        setAtPath(header, entry.key, text);
      break;
    case Integer:
      if (text_.readInt(integer))
        setAtPath(header, entry.key, integer);
      break;
    case Real:
      if (text_.readReal(real))
        setAtPath(header, entry.key, real);
      break;
    case Units: {
      std::string units, word;
      // Joins at most five words with single spaces and stops early at the first that cannot be
      // read.
      for (int i = 0; i < 5 && text_.readWord(word, 32); ++i)
        units += (i ? " " : "") + word;
      setAtPath(header, entry.key, units);
      break;
    }
    }
    return;
  }
  warnUnrecognized("HEADER", subTag);
}

// The bare tag gives the node count; the sub-tags bring records that go straight to the binary
// file. NODE and NODE.COORD may come in either order, and the second is checked against the first.
void NfImport::nodeTag(const std::string& subTag)
{
  totalProgress();
  if (subTag.empty()) {
    declaredNodes_ = readIntOr0();
    if (coordinates_ >= 0 && declaredNodes_ != coordinates_) {
      error("[%NODE.COORD]: Invalid number of values.");
      return;
    }
    index_.table("NODE").setNumber("NUM_NODES", declaredNodes_);
    progressLabel("Importing nodes...");
  } else if (subTag == "COORD") {
    // declaredNodes_ is -1 before NODE, and recordsThenIds skips the match for a negative count.
    // It also returns -1 on failure, which leaves coordinates_ in its unread state.
    coordinates_ = recordsThenIds("NODE.COORD", 3, true, "NUM_COORDS", "COORD", declaredNodes_);
  } else if (subTag == "LABEL") {
    LabelBlock block;
    if (readLabelBlock("%NODE.LABEL", false, block))
      storeLabelBlock(index_.table("NODE.LABEL"), "NUM_LABELS", block);
  } else if (subTag == "SUPPORT") {
    recordsThenIds("NODE.SUPPORT", 6, false, "NUM_SUPPORTS", "SUPPORT");
  } else {
    warnUnrecognized("NODE", subTag);
  }
}

void NfImport::nodalTag(const std::string& subTag)
{
  if (subTag != "SPRING")
    return;
  int n;
  if (!readCount("%NODAL.SPRING", n, 7))
    return;
  int64_t offset = binary_.offset();
  // Each record is seven integers, copied as read with no separate id run, hence 28 bytes a
  // record. The product is taken in 64 bits because 7 * n can pass the range of int.
  for (int64_t i = 0; i < 7 * int64_t(n); ++i)
    binary_.writeInt(readIntOr0());
  NfIndexTable& table = index_.table("NODAL.SPRING");
  table.setNumber("NUM_NODES", n);
  table.setNumber("OFFSET", double(offset));
  table.setNumber("NUM_BYTES", 28.0 * n);
}

void NfImport::materialTag(const std::string& subTag)
{
  if (subTag.empty()) {
    int count = readIntOr0();
    if (count < 1)
      error("[%MATERIAL]: Number of materials must be greater than 0.");
    else
      index_.table("MATERIAL").setNumber("NUM_MATERIALS", count);
    return;
  }
  if (subTag == "LABEL") {
    LabelBlock block;
    if (readLabelBlock("%MATERIAL.LABEL", false, block))
      storeLabelBlock(index_.table("MATERIAL.LABEL"), "NUM_LABELS", block);
    return;
  }
  for (int kind = 0; kind < NumMaterialKinds; ++kind) {
    if (subTag == materialKinds[kind].tag) {
      materialKindBlock(kind);
      return;
    }
  }
  if (subTag == "PROPERTY.DENSITY")
    materialPropertyBlock("DENSITY");
  else if (subTag == "PROPERTY.THERMAL.EXPANSION")
    materialPropertyBlock("THERMAL_EXPANSION");
  else
    warnUnrecognized("MATERIAL", subTag);
}

// Collects the block in memory and writes it only after each value was read and the next tag
// follows, so a bad block leaves no data in the binary file. A negative mk.reals means that each
// record carries its own count of reals. An empty block stores nothing.
void NfImport::materialKindBlock(int kind)
{
  const MaterialKind& mk = materialKinds[kind];
  std::string name = std::string("MATERIAL.") + mk.name;
  int n;
  if (!readCount("%" + name, n, mk.reals < 0 ? 2 : 1 + mk.reals) || n == 0)
    return;
  // Records as stored: id, (count,) reals; one 32-bit word each.
  std::vector<int32_t> words;
  auto readInt = [&] {
    int value = 0;
    if (!text_.readInt(value))
      errorf("[%%%s]: Cannot read value.", name.c_str());
    words.push_back(value);
    return value;
  };
  auto readReal = [&] {
    float value = 0.0f;
    if (!text_.readReal(value))
      errorf("[%%%s]: Cannot read value.", name.c_str());
    int32_t word;
    // Copies the bit pattern so that reals can share the integer array: 1.0f becomes the word
    // 1065353216, not the integer 1.
    memcpy(&word, &value, 4);
    words.push_back(word);
  };
  for (int i = 0; i < n; ++i) {
    readInt();
    int reals = mk.reals;
    if (reals < 0) {
      reals = readInt();
      // This count drives the loop below, so it is bounded like a block count. failed() is tested
      // first, so that an unreadable count is not reported twice.
      if (!failed() && (reals < 0 || !plausible(reals))) {
        errorf("[%s]: Invalid number of values.", ("%" + name).c_str());
        return;
      }
    }
    for (int j = 0; j < reals; ++j)
      readReal();
    if (failed())
      return;
  }
  if (checkBlockMore(name.c_str()))
    return;
  NfIndexTable& table = index_.table(name);
  table.setNumber("NUM_MATERIALS", n);
  table.setNumber("OFFSET", double(binary_.offset()));
  // With a fixed 3 reals, two records make 2 * 4 = 8 words, 32 bytes. With their own counts of 2
  // and 4 they make 4 + 6 = 10 words, 40 bytes.
  table.setNumber("NUM_BYTES", 4.0 * words.size());
  binary_.writeInts(words.data(), words.size());
}

void NfImport::materialPropertyBlock(const char* property)
{
  std::string name = std::string("MATERIAL.PROPERTY.") + property;
  int n;
  if (!readCount("%" + name, n, 2) || n == 0)
    return;
  std::vector<int> ids(n);
  std::vector<float> values(n);
  for (int i = 0; i < n; ++i) {
    if (!text_.readInt(ids[i]))
      errorf("[%%%s]: Cannot read value.", name.c_str());
    if (!text_.readReal(values[i]))
      errorf("[%%%s]: Cannot read value.", name.c_str());
    if (failed())
      return;
  }
  if (checkBlockMore(name.c_str()))
    return;
  NfIndexTable& table = index_.table(name);
  table.setNumber("NUM_VALUES", n);
  table.setNumber("NUM_DIMENSIONS", 1);
  table.setNumber("OFFSET_ID", double(binary_.offset()));
  table.setNumber("NUM_BYTES_ID", 4.0 * n);
  // Checked here so that the message names the failing run. The keys already set do not reach the
  // disk then, as convert() returns before it saves the index.
  if (!binary_.writeInts(ids.data(), ids.size())) {
    errorf("[%%%s]: Cannot write ids.", name.c_str());
    return;
  }
  table.setNumber("OFFSET_VALUES", double(binary_.offset()));
  table.setNumber("NUM_BYTES_VALUES", 4.0 * n);
  if (!binary_.writeReals(values.data(), values.size()))
    errorf("[%%%s]: Cannot write values.", name.c_str());
}

void NfImport::loadTag(const std::string& subTag)
{
  totalProgress();
  if (subTag.empty()) {
    progressLabel("Importing loads...");
    totalProgress();
    LabelBlock block;
    // The count is read here and passed on as already read, because a missing count means no load
    // cases, while readLabelBlock would report it as an error.
    if (!text_.readInt(block.count))
      block.count = 0;
    if (readLabelBlock("%LOAD", true, block))
      storeLabelBlock(index_.table("LOAD"), "NUM_CASES", block);
  } else if (subTag == "CASE") {
    currentLoadCase_ = readIntOr0();
    progressLabel("Importing load: CASE " + nfIntText(currentLoadCase_) + "...");
  } else if (subTag == "CASE.NODAL.FORCE") {
    // 0 is the starting value and also what an unreadable CASE number gives, so it means that no
    // case is selected.
    if (currentLoadCase_ == 0) {
      errorf("[%s.%s]: Invalid load case: %d.", "CASE", "NODAL.FORCE", currentLoadCase_);
      return;
    }
    int n;
    if (!readCount("%LOAD.CASE.NODAL.FORCE", n, 7))
      return;
    int64_t offset = binary_.offset();
    for (int i = 0; i < n; ++i) {
      binary_.writeInt(readIntOr0());
      for (int j = 0; j < 6; ++j)
        binary_.writeReal(readRealOr0());
    }
    // The case number is part of the path, such as "LOAD.CASE.CASE 3.NODAL.FORCE", so each load
    // case has its own table.
    NfIndexTable& table =
      index_.table("LOAD.CASE.CASE " + nfIntText(currentLoadCase_) + ".NODAL.FORCE");
    table.setNumber("NUM_LOADS", n);
    table.setNumber("OFFSET_LOAD", double(offset));
    table.setNumber("NUM_BYTES_LOAD", 28.0 * n);
  } else {
    warnUnrecognized("LOAD", subTag);
  }
}

void NfImport::integrationOrders()
{
  recordsThenIds("INTEGRATION.ORDER", 6, false, "NUM_ORDERS", "ORDER");
}

// ---- quadratures -----------------------------------------------------------

void NfImport::createQuadratureTables(int maxId)
{
  quadTables_ = true;
  quadMaxId_ = maxId;
  quadratures_.clear();
  quadPending_ = true;
}

// The bare tag declares the highest quadrature id; a shape sub-tag reads records of id, orders, a
// resequence count and that many entries. Points and resequence stay in quadratures_ for lookup,
// while ids and orders go to the binary file once all records are checked.
void NfImport::quadratureTag(const std::string& subTag)
{
  if (subTag.empty()) {
    int m = readIntOr0();
    if (m < 0) {
      error("[%QUADRATURE]: Invalid number of values.");
      return;
    }
    quadDeclared_ = true;
    createQuadratureTables(m);
    return;
  }
  std::string shapeName = subTag.compare(0, 6, "GAUSS.") == 0 ? subTag.substr(6) : subTag;
  int shape = quadShapeIndex(shapeName.c_str());
  if (shape < 0) {
    warnUnrecognized("QUADRATURE", subTag);
    return;
  }
  if (!quadTables_)
    warning("[%QUADRATURE]: Missing QUADRATURE tag.");
  const int k = quadShapes[shape].orders;
  int n;
  if (!readCount("%QUADRATURE", n, 2 + k))
    return;
  NfIndexTable& table =
    index_.table(std::string("INTEGRATION.QUADRATURE.GAUSS.") + quadShapes[shape].name);
  table.setNumber("NUM_QUADRATURES", n);
  // Without a declaration the first block starts an empty table with limit 0. While the count is
  // pending, further blocks add to it, since creating it again would clear the earlier
  // quadratures.
  if (!quadDeclared_ && !quadPending_)
    createQuadratureTables(0);

  std::vector<int> ids(n), orders(size_t(n) * k);
  for (int i = 0; i < n; ++i) {
    int id = readIntOr0();
    if (id < 1 || (quadDeclared_ && id > quadMaxId_)) {
      errorf("[%%QUADRATURE]: Invalid quadrature id: %d.", id);
      return;
    }
    ids[i] = id;
    int64_t points = 1;
    for (int j = 0; j < k; ++j) {
      int order = readIntOr0();
      orders[size_t(i) * k + j] = order;
      // The product is capped one above the limit, so the next 64-bit multiplication cannot
      // overflow and the test below still fails. Orders 2, 3 and 2 give 12 points. An order below
      // 1 sets 0, and 0 stays 0 through the remaining factors.
      points = order < 1 ? 0 : std::min(points * order, MaxQuadraturePoints + 1);
    }
    if (points < 1 || points > MaxQuadraturePoints) {
      errorf("[%%QUADRATURE]: Invalid quadrature data for id: %d.", id);
      return;
    }
    int r = readIntOr0();
    // A count of 0 means no resequence, and the identity set below stands: 0, 1, 2 for three
    // points. Otherwise there must be one entry per point.
    if (r != 0 && r != points) {
      error("[%QUADRATURE]: # resequence must be equal to # gauss pts.");
      return;
    }
    Quadrature& quad = quadratures_[id];
    quad.points = int(points);
    quad.resequence.resize(size_t(points));
    std::iota(quad.resequence.begin(), quad.resequence.end(), 0);
    for (int j = 0; j < r; ++j) {
      int value = readIntOr0();
      if (value < 1 || value > r) {
        errorf("[%%QUADRATURE]: Invalid quadrature data for id: %d.", id);
        return;
      }
      // The text counts from 1 and the vector from 0: entries 3 1 2 are kept as 2, 0, 1.
      quad.resequence[j] = value - 1;
    }
  }
  // quadrature() refuses ids above quadMaxId_, so undeclared blocks raise it as they come: 3
  // records and then 2 more give 5.
  if (!quadDeclared_)
    quadMaxId_ += n;
  table.setNumber("OFFSET_ID", double(binary_.offset()));
  table.setNumber("NUM_BYTES_ID", 4.0 * n);
  binary_.writeInts(ids.data(), ids.size());
  table.setNumber("OFFSET_ORDER", double(binary_.offset()));
  table.setNumber("NUM_BYTES_ORDER", 4.0 * n * k);
  binary_.writeInts(orders.data(), orders.size());
}

// Writes the count once per table. The result is always true and lets the call stand in the &&
// chains.
bool NfImport::writeQuadratureCount()
{
  if (quadPending_) {
    index_.table("INTEGRATION.QUADRATURE").setNumber("NUM_QUADRATURES", quadMaxId_);
    quadPending_ = false;
  }
  return true;
}

// Null covers ids below 1, ids above the limit and gaps inside it. The pointer leads into
// quadratures_ and dies when createQuadratureTables clears the map.
const NfImport::Quadrature* NfImport::quadrature(int integrationId) const
{
  if (integrationId < 1 || integrationId > quadMaxId_)
    return nullptr;
  auto it = quadratures_.find(integrationId);
  return it == quadratures_.end() ? nullptr : &it->second;
}

int NfImport::pointsOfQuadrature(int integrationId) const
{
  const Quadrature* quad = quadrature(integrationId);
  return quad ? quad->points : 0;
}

// ---- elements --------------------------------------------------------------

void NfImport::initResequences()
{
  // Runs once per handle, so that a RESEQUENCE tag read before the ELEMENT header keeps its order
  // when the header calls this again. The default is the identity, one entry per node.
  if (resequenceReady_)
    return;
  for (int type = 0; type < NumElementTypes; ++type) {
    nodeResequence_[type].resize(size_t(elementTypes[type].nodes));
    std::iota(nodeResequence_[type].begin(), nodeResequence_[type].end(), 0);
    resequenceGiven_[type] = false;
  }
  resequenceReady_ = true;
}

void NfImport::elementTag(const std::string& subTag)
{
  totalProgress();
  if (subTag.empty()) {
    elementHeader();
    return;
  }
  if (subTag == "LABEL") {
    LabelBlock block;
    if (readLabelBlock("%ELEMENT.LABEL", false, block))
      storeLabelBlock(index_.table("ELEMENT.LABEL"), "NUM_LABELS", block);
    return;
  }
  std::string name = subTag;
  if (name == "INTFACE3DS" || name == "INTFACE3DS.RESEQUENCE") {
    warning("[%INTFACE3DS]: Deprecated tag. Use [%INT3DS] instead.");
    name.replace(0, 10, "INT3DS");
  }
  const std::string suffix = ".RESEQUENCE";
  // The name must be longer than the suffix, which keeps the subtraction from wrapping and leaves
  // some type name.
  bool resequence = name.size() > suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  // The temporary string from substr lives until the end of the full expression, so its c_str()
  // holds during the call.
  int type = elementTypeIndex(resequence ? name.substr(0, name.size() - suffix.size()).c_str()
                                         : name.c_str());
  if (type < 0) {
    warnUnrecognized("ELEMENT", subTag);
    return;
  }
  if (resequence)
    elementResequence(type, name);
  else
    elementBlock(type);
}

// Later blocks index the arrays sized here from n, so n is bounded by the remaining text before
// anything is allocated. A new header discards earlier columns and counts but keeps the node
// resequences.
void NfImport::elementHeader()
{
  int n = readIntOr0();
  if (n < 1) {
    error("[%ELEMENT]: Number of elements must be greater than 0.");
    return;
  }
  // Each element has at least an id, a material, an integration id and three nodes.
  if (!plausible(6 * int64_t(n))) {
    error("[%ELEMENT]: Invalid number of values.");
    return;
  }
  progressLabel("Importing elements...");
  index_.table("ELEMENT").setNumber("NUM_ELEMENTS", n);
  declaredElements_ = n;
  elementsRead_ = 0;
  initResequences();
  elementListed_.assign(size_t(n), 0);
  integrationByElement_.assign(size_t(n), 0);
  typeByElement_.assign(size_t(n), 0);
  gaussPointsByElement_.assign(size_t(n), 0);
  for (int type = 0; type < NumElementTypes; ++type) {
    columns_[type] = ElementColumns();
    countByType_[type] = 0;
  }
  elementsChecked_ = false;
  elementsPending_ = true;
}

// Reads one block into local columns and adds them to those of its type only after all records and
// the block end were accepted. Nothing is written here; writeElementColumns does that later, so
// several blocks of one type end up as one run per column.
void NfImport::elementBlock(int type)
{
  const ElementType& et = elementTypes[type];
  const std::string name = std::string("ELEMENT.") + et.name;
  const int values = 3 + (et.thickness ? 1 : 0) + et.nodes;
  int n;
  if (!readCount("%" + name, n, values) || n == 0)
    return;
  if (declaredElements_ < 1) {
    error("[%ELEMENT]: Number of elements must be greater than 0.");
    return;
  }
  ElementColumns block;
  block.ids.reserve(size_t(n));
  block.nodes.reserve(size_t(n) * et.nodes);
  auto read = [&] {
    int value = 0;
    if (!text_.readInt(value))
      errorf("[%%%s]: Cannot read value.", name.c_str());
    return value;
  };
  for (int i = 0; i < n; ++i) {
    if (i % 1000 == 0)
      totalProgress();
    int id = read();
    int material = read();
    int thickness = et.thickness ? read() : 0;
    int integration = read();
    for (int j = 0; j < et.nodes; ++j)
      block.nodes.push_back(read());
    // Comes before the id test, because a failed read yields 0 and would be reported again as an
    // invalid id.
    if (failed())
      return;
    // Ids index the per-element arrays: each must be new and inside 1..N.
    if (id < 1 || id > declaredElements_ || elementListed_[size_t(id) - 1]) {
      errorf("[%%%s]: Invalid element id: %d.", name.c_str(), id);
      return;
    }
    // Marked at once so that a repeat later in the same block is caught too. The marks span all
    // element types, so elementsRead_ cannot exceed declaredElements_.
    elementListed_[size_t(id) - 1] = 1;
    block.ids.push_back(id);
    block.materials.push_back(material);
    block.thicknesses.push_back(thickness);
    block.integrations.push_back(integration);
  }
  if (checkBlockMore(name.c_str()))
    return;
  ElementColumns& columns = columns_[type];
  auto append = [](std::vector<int>& to, const std::vector<int>& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  append(columns.ids, block.ids);
  append(columns.materials, block.materials);
  append(columns.thicknesses, block.thicknesses);
  append(columns.integrations, block.integrations);
  append(columns.nodes, block.nodes);
  for (int i = 0; i < n; ++i) {
    typeByElement_[size_t(block.ids[i]) - 1] = type;
    integrationByElement_[size_t(block.ids[i]) - 1] = block.integrations[i];
  }
  countByType_[type] += n;
  elementsRead_ += n;
}

// Keeps the node order of one type, counted from 0, while the index gets the values as read, from
// 1. The first order for a type stands and later ones are ignored. It is applied in
// writeElementColumns, so it may come before or after the element blocks.
void NfImport::elementResequence(int type, const std::string& subTag)
{
  initResequences();
  if (resequenceGiven_[type])
    return;
  const int nodes = elementTypes[type].nodes;
  std::vector<int> values(static_cast<size_t>(nodes));
  for (int& value : values) {
    value = readIntOr0();
    if (value < 1 || value > nodes) {
      std::string name = "%ELEMENT." + subTag;
      errorf("[%%%s] input error: has not valid values for resequence.", name.c_str());
      return;
    }
  }
  NfIndexTable& table =
    index_.table(std::string("ELEMENT.") + elementTypes[type].name + ".RESEQUENCE");
  for (int j = 0; j < nodes; ++j) {
    nodeResequence_[type][j] = values[j] - 1;
    table.setNumber(j + 1, values[j]);
  }
  resequenceGiven_[type] = true;
}

// Writes in two passes: first the id, material, thickness and integration columns type by type,
// then the nodes of all types. Types without elements are skipped.
bool NfImport::writeElementColumns()
{
  if (!elementsPending_)
    return true;
  for (int type = 0; type < NumElementTypes; ++type) {
    if (countByType_[type] == 0)
      continue;
    const ElementType& et = elementTypes[type];
    ElementColumns& columns = columns_[type];
    NfIndexTable& table = index_.table(std::string("ELEMENT.") + et.name);
    table.setNumber("NUM_ELEMENTS", countByType_[type]);
    auto column = [&](const char* key, const std::vector<int>& values) {
      table.setNumber(key, double(binary_.offset()));
      return binary_.writeInts(values.data(), values.size());
    };
    integrationColumnOffset_[type] = 0;
    bool ok = column("OFFSET_ID", columns.ids) && column("OFFSET_MATERIAL_ID", columns.materials) &&
              (!et.thickness || column("OFFSET_THICKNESS_ID", columns.thicknesses));
    integrationColumnOffset_[type] = binary_.offset();
    ok = ok && column("OFFSET_INTEGRATION_ID", columns.integrations);
    if (!ok) {
      errorf("[%%%s]: Cannot write to file.", (std::string("ELEMENT.") + et.name).c_str());
      return false;
    }
  }
  for (int type = 0; type < NumElementTypes; ++type) {
    if (countByType_[type] == 0)
      continue;
    const ElementType& et = elementTypes[type];
    ElementColumns& columns = columns_[type];
    index_.table(std::string("ELEMENT.") + et.name)
      .setNumber("OFFSET_NODE_ID", double(binary_.offset()));
    const std::vector<int>& r = nodeResequence_[type];
    std::vector<int> element(static_cast<size_t>(et.nodes));
    for (size_t e = 0; e < columns.ids.size(); ++e) {
      // Nodes lie flat, et.nodes per element: with 4 nodes, e = 2 starts at 8. Output j takes the
      // text node at r[j], so nodes 10 20 30 with r = 2, 0, 1 are written as 30 10 20.
      const int* text = &columns.nodes[e * et.nodes];
      for (int j = 0; j < et.nodes; ++j)
        element[j] = text[r[j]];
      binary_.writeInts(element.data(), element.size());
    }
    if (binary_.failed()) {
      errorf("[%%%s]: Cannot write to file.", (std::string("ELEMENT.") + et.name).c_str());
      return false;
    }
    // The ids stay: a rewrite of the integration column needs them.
    columns.materials = columns.thicknesses = columns.integrations = columns.nodes = {};
  }
  elementsPending_ = false;
  // Ids are unique and within range, so too few elements is the one mismatch left to test.
  if (elementsRead_ < declaredElements_) {
    errorf("[%%ELEMENT]: Invalid number of elements read: %d", declaredElements_);
    return false;
  }
  return true;
}

// ---- REZONE and RECONSTRUCT ------------------------------------------------

bool NfImport::checkElementsDeclared()
{
  // The test runs once per element header. A failure need not be repeated, because the reported
  // error ends the tag loop.
  if (elementsChecked_)
    return true;
  elementsChecked_ = true;
  if (declaredElements_ < 1) {
    error("[%ELEMENT]: Number of elements must be greater than 0.");
    return false;
  }
  return true;
}

void NfImport::caseArrayTag(CaseArray& array, const std::string& subTag)
{
  if (!checkElementsDeclared())
    return;
  if (subTag.empty()) {
    int m = readIntOr0();
    if (m < 1 || m > case1Steps_) {
      errorf("[%%%s]: Invalid number of cases.", array.name);
      return;
    }
    array.byElement.assign(size_t(declaredElements_), 0);
    array.exists = true;
    // The case list is read just to move past it; its values are not kept.
    for (int i = 0; i < m; ++i)
      readIntOr0();
    array.pending = true;
  } else if (subTag == "CASE") {
    int id = readIntOr0();
    if (id < 1 || id > case1Steps_) {
      errorf("[%%%s.CASE]: Invalid case id.", array.name);
      return;
    }
    array.currentCase = id;
  } else if (subTag == "CASE.ELEMENT") {
    int n = std::max(readIntOr0(), 0);
    for (int i = 0; i < n; ++i) {
      int id = readIntOr0();
      if (!array.exists || id < 1 || size_t(id) > array.byElement.size()) {
        errorf("[%%%s.CASE.ELEMENT]: Invalid element id.", array.name);
        return;
      }
      // An entry of 0 means no case. If two cases list an element, the later one stands.
      array.byElement[size_t(id) - 1] = array.currentCase;
    }
  }
}

// Entries lie in element id order, one 32-bit word each, so 50 elements take 200 bytes and the
// position alone tells the element.
bool NfImport::writeCaseArray(CaseArray& array)
{
  if (!array.pending)
    return true;
  array.pending = false;
  if (declaredElements_ < 1 || !array.exists) {
    errorf("[%%%s]: Invalid number of elements.", array.name);
    return false;
  }
  NfIndexTable& table = index_.table(array.name);
  table.setNumber("OFFSET_ID", double(binary_.offset()));
  table.setNumber("NUM_BYTES_ID", 4.0 * array.byElement.size());
  return binary_.writeInts(array.byElement.data(), array.byElement.size());
}
