// Readers of the RESULT family: cases, steps, field headers and the nodal and
// element data blocks, each written as one contiguous run of reals per column.
#include "NfImport.h"
#include "NfFormat.h"

using namespace NfTables;

namespace {
const char displacementLabels[] = "DX\0DY\0DZ\0RX\0RY\0RZ"; // six labels, 18 bytes with the last NUL

bool endsWith(const std::string& text, const std::string& suffix)
{
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

// The path is split at its points, so case 2, step 5 ends up in RESULT, CASE, "CASE 2", "STEP 5".
// The result depends on currentCase_ and currentStep_ at the moment of the call, so both may
// change only after the previous step is closed.
NfIndexTable& NfImport::stepTable()
{
  return index_.table("RESULT.CASE.CASE " + nfIntText(currentCase_) + ".STEP " +
                      nfIntText(currentStep_));
}

void NfImport::resultTag(const std::string& subTag)
{
  if (!checkElementsDeclared())
    return;
  totalProgress();
  const std::string stepPrefix = "CASE.STEP.";
  if (subTag.empty()) {
    resultHeader();
  } else if (subTag == "CASE") {
    resultCase();
  } else if (subTag == "CASE.STEP") {
    resultStep();
  } else if (subTag == "CASE.STEP.TIME" || subTag == "CASE.STEP.FACTOR") {
    float value;
    // An unreadable value stores nothing. Both tags also begin with stepPrefix, so they have to be
    // tested before the general branch below.
    if (text_.readReal(value))
      stepTable().setNumber(subTag == "CASE.STEP.TIME" ? "TIME_STEP" : "LOAD_FACTOR", value);
  } else if (subTag.compare(0, stepPrefix.size(), stepPrefix) == 0) {
    std::string rest = subTag.substr(stepPrefix.size());
    int kind = resultKindIndex(rest.c_str());
    bool data = false;
    // The full name is looked up first, and ".DATA" is cut off only when that finds nothing.
    // "ELEMENT.SCALAR.DATA" has 19 characters; without the last 5 it names the kind, and data
    // tells that values follow instead of field labels.
    if (kind < 0 && endsWith(rest, ".DATA")) {
      kind = resultKindIndex(rest.substr(0, rest.size() - 5).c_str());
      data = true;
    }
    if (rest == "NODAL.DISPLACEMENT")
      displacementBlock();
    else if (rest == "ELEMENT.SCALAR.DATATYPE")
      dataTypeBlock();
    else if (kind >= 1 && data)
      dataBlock(kind);
    else if (kind >= 1)
      fieldHeader(kind);
    else
      warningf("[%%%s]: Ignoring unrecognized tag.\n", ("RESULT." + subTag).c_str());
  } else {
    warningf("[%%%s]: Ignoring unrecognized tag.\n", ("RESULT." + subTag).c_str());
  }
}

void NfImport::resultHeader()
{
  progressLabel("Importing results...");
  totalProgress();
  LabelBlock block;
  if (!text_.readInt(block.count))
    block.count = 0;
  if (!readLabelBlock("%RESULT", true, block))
    return;
  NfIndexTable& result = index_.table("RESULT");
  storeLabelBlock(result, "NUM_CASES", block);
  std::vector<int> nodes(typeByElement_.size());
  for (size_t e = 0; e < nodes.size(); ++e)
    nodes[e] = elementTypes[typeByElement_[e]].nodes;
  result.setNumber("OFFSET_ELE_NODAL_NUM_NODES", double(binary_.offset()));
  result.setNumber("NUM_BYTES_ELE_NODAL_NUM_NODES", 4.0 * nodes.size());
  binary_.writeInts(nodes.data(), nodes.size());
  resultsPending_ = true;
}

// The order matters: the new header is read, closeCase() finishes the old case, and only then are
// the case number and step counts replaced. Replacing them earlier would file the old case's last
// labels and step count under the new case.
void NfImport::resultCase()
{
  int c = readIntOr0();
  LabelBlock block;
  if (!text_.readInt(block.count))
    block.count = 0;
  if (!readLabelBlock("%RESULT.CASE", true, block))
    return;
  if (!closeCase())
    return;
  currentCase_ = c;
  declaredSteps_ = block.count;
  if (c == 1)
    case1Steps_ = block.count;
  stepCounter_ = 0;
  caseOpen_ = true;
  storeLabelBlock(index_.table("RESULT.CASE.CASE " + nfIntText(c)), "NUM_STEPS", block);
}

// Succeeds without doing anything when no case is open. caseOpen_ is cleared before the work, so a
// second call returns at once, even after closeStep() has failed.
bool NfImport::closeCase()
{
  if (!caseOpen_)
    return true;
  caseOpen_ = false;
  // With stepCounter_ at 0 this case has had no step yet, and currentStep_ may still belong to an
  // earlier case, so there is nothing to close.
  if (stepCounter_ > 0 && !closeStep())
    return false;
  if (stepCounter_ != declaredSteps_) {
    warningf("[%%RESULT.CASE]: Number of steps is less than declared: %d\n"
             "The total number of steps will be ajusted.",
             stepCounter_);
    declaredSteps_ = stepCounter_;
    index_.table("RESULT.CASE.CASE " + nfIntText(currentCase_))
      .setNumber("NUM_STEPS", declaredSteps_);
  }
  return true;
}

void NfImport::resultStep()
{
  int s = readIntOr0();
  progressLabel("Importing result: CASE " + nfIntText(currentCase_) + ", STEP " + nfIntText(s) +
                "...");
  // The labels of the step before are still in memory and go to the table of currentStep_, so they
  // must be written before that number changes.
  if (stepCounter_ > 0 && !closeStep())
    return;
  currentStep_ = s;
  ++stepCounter_;
  // Column numbers start again at 1 in each step. A zero in fieldsInBlock_ makes a data block fail
  // its count check when no field header came before it.
  columnCounter_.fill(0);
  fieldsInBlock_.fill(0);
  for (std::string& labels : fieldLabels_)
    labels.clear();
}

// Several headers of one kind may add labels during a step, so the labels are collected and
// written here as one run per kind. The offset is taken before the write because it marks the
// first label byte.
bool NfImport::closeStep()
{
  for (int kind = 0; kind < NumResultKinds; ++kind) {
    if (columnCounter_[kind] <= 0)
      continue;
    NfIndexTable& table = stepTable().table(resultKinds[kind].keyName);
    table.setNumber("NUM_FIELDS", columnCounter_[kind]);
    table.setNumber("OFFSET", double(binary_.offset()));
    table.setNumber("NUM_BYTES", double(fieldLabels_[kind].size()));
    if (!binary_.write(fieldLabels_[kind].data(), fieldLabels_[kind].size())) {
      errorf("[RESULT.CASE.STEP.%s]: Error writing result field labels.",
             resultKinds[kind].keyName);
      return false;
    }
  }
  // Counters go too, so that closing twice writes nothing twice.
  columnCounter_.fill(0);
  for (std::string& labels : fieldLabels_)
    labels = std::string();
  return true;
}

// Displacements bypass columnCounter_ and fieldLabels_: their six columns are fixed, so labels and
// values are written at once and closeStep() does not have to add them.
void NfImport::displacementBlock()
{
  progressLabel("Importing result: CASE " + nfIntText(currentCase_) + ", STEP " +
                nfIntText(currentStep_) + ", NODAL.DISPLACEMENT...");
  int n = readIntOr0();
  std::string label;
  text_.readLabel(label);
  NfIndexTable& table = stepTable().table("NODAL.DISPLACEMENT");
  table.setString("NODAL_DISPLACEMENT_LABEL", label);
  table.setNumber("NUM_FIELDS", 6);
  table.setNumber("OFFSET", double(binary_.offset()));
  binary_.write(displacementLabels, sizeof(displacementLabels));
  table.setNumber("NUM_BYTES", double(sizeof(displacementLabels)));
  nodalData(stepTable().table("NODAL.DISPLACEMENT_DATA"), 6, 1, 1, "NODAL.DISPLACEMENT", n);
}

void NfImport::fieldHeader(int kind)
{
  const ResultKind& rk = resultKinds[kind];
  progressLabel("Importing result: CASE " + nfIntText(currentCase_) + ", STEP " +
                nfIntText(currentStep_) + ", " + rk.tagSuffix + "...");
  int f = readIntOr0();
  if (f < 1 || !plausible(2 * int64_t(f))) {
    errorf("[RESULT.CASE.STEP.%s]: Invalid number of result fields: %d.", rk.keyName, f);
    return;
  }
  std::string label;
  for (int i = 0; i < f; ++i) {
    if (!text_.readLabel(label)) {
      errorf("[RESULT.CASE.STEP.%s]: Error reading result field label.", rk.keyName);
      return;
    }
    // Each label keeps a closing NUL, so "A" and "BC" take 5 bytes and can still be told apart in
    // the joined run.
    fieldLabels_[kind] += label;
    fieldLabels_[kind] += '\0';
  }
  columnCounter_[kind] += f;
  fieldsInBlock_[kind] = f;
}

void NfImport::dataBlock(int kind)
{
  const ResultKind& rk = resultKinds[kind];
  int n = readIntOr0();
  const int f = fieldsInBlock_[kind];
  // columnCounter_ runs on over the step, while fieldsInBlock_ holds the latest header's count.
  // After headers of 3 and then 2 fields this gives 5 - 2 + 1 = 4, so the block fills columns 4
  // and 5.
  const int firstColumn = columnCounter_[kind] - f + 1;
  const std::string dataKey = std::string(rk.keyName) + "_DATA";
  if (rk.location == Location::Nodes) {
    if (f < 1) {
      errorf("[%s]: Invalid result count.", ("%RESULT.CASE.STEP." + std::string(rk.keyName)).c_str());
      return;
    }
    nodalData(stepTable().table(dataKey), f, rk.components, firstColumn, rk.keyName, n);
    return;
  }
  NfIndexTable& data = stepTable().table(dataKey);
  if (rk.location == Location::GaussPoints)
    stepTable().table(rk.keyName).setNumber("NUM_NODES", n);
  else
    data.setNumber("NUM_NODES", n);
  elementData(data, kind, f, firstColumn, n);
  // elementData() sets gaussPointsByElement_ during the first step of a case, so the counts can be
  // written only after it has succeeded. Later steps must match them and write no copy.
  if (rk.location == Location::GaussPoints && !failed() && stepCounter_ == 1) {
    NfIndexTable& result = index_.table("RESULT");
    result.setNumber("OFFSET_ELE_GAUSS_NUM_NODES", double(binary_.offset()));
    result.setNumber("NUM_BYTES_ELE_GAUSS_NUM_NODES", 4.0 * gaussPointsByElement_.size());
    binary_.writeInts(gaussPointsByElement_.data(), gaussPointsByElement_.size());
  }
}

// Each entry is an id followed by its values; they are regrouped so that a column forms one run.
// Nothing is written until the entries have all been read, so a bad one leaves no partial column
// behind.
void NfImport::nodalData(NfIndexTable& table, int columns, int components, int firstColumn,
                         const std::string& name, int n)
{
  const std::string blockName = "%RESULT.CASE.STEP." + name;
  const char* block = blockName.c_str();
  if (columns < 1 || components < 1) {
    errorf("[%s]: Invalid number of results (%d, %d).", block, columns, components);
    return;
  }
  const int64_t perColumn = int64_t(n) * components;
  if (n < 0 || !plausible(perColumn * columns)) {
    errorf("[%s]: Invalid number of values.", block);
    return;
  }
  // Node ids are 1..n, each once, so an entry's values go straight to its slot.
  std::vector<float> values(static_cast<size_t>(perColumn * columns));
  std::vector<char> listed(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0)
      totalProgress();
    int id;
    // Refusing repeated ids does more than catch duplicates: n entries with different ids in 1..n
    // leave no slot unfilled.
    if (!text_.readInt(id) || id < 1 || id > n || listed[size_t(id) - 1]) {
      errorf("[%s]: Invalid id.", block);
      return;
    }
    listed[size_t(id) - 1] = 1;
    const int64_t at = int64_t(id - 1) * components;
    for (int q = 0; q < components; ++q) {
      for (int c = 0; c < columns; ++c) {
        // The file gives all columns of one component before the next component. With n = 4, 3
        // components and 2 columns, perColumn is 12 and id 2 starts at 3, so c = 1, q = 2 lands in
        // 12 + 3 + 2 = 17.
        if (!text_.readReal(values[size_t(c * perColumn + at + q)])) {
          errorf("[%s]: Invalid result count.", block);
          return;
        }
      }
    }
  }
  table.setNumber("SIZE", double(perColumn));
  for (int c = 0; c < columns; ++c) {
    table.setNumber("OFFSET_COL " + nfIntText(firstColumn + c), double(binary_.offset()));
    binary_.writeReals(values.data() + c * perColumn, size_t(perColumn));
  }
  if (checkBlockMore(block))
    return;
  table.setNumber("NUM_NODES", n);
  // This is the size of one column, not of the whole block: 12 values give 48 bytes.
  table.setNumber("NUM_BYTES", 4.0 * perColumn);
}

// Works in two passes, since elements may be listed in any order and differ in their number of
// values. The first pass keeps file order and notes where each element begins; the second writes
// the columns in element index order with the points resequenced.
void NfImport::elementData(NfIndexTable& table, int kind, int columns, int firstColumn, int n)
{
  const ResultKind& rk = resultKinds[kind];
  const int k = rk.components;
  const std::string blockName = "%RESULT.CASE " + nfIntText(currentCase_) + ".STEP " +
                                nfIntText(currentStep_) + "." + rk.tagSuffix + ".DATA";
  const char* block = blockName.c_str();
  const char* gaussName = rk.tagSuffix;
  // Every element is listed once: the columns cover all element indices.
  if (columns < 1 || n < 1 || n != declaredElements_) {
    errorf("[%s]: Invalid result count.", block);
    return;
  }
  const size_t count = size_t(declaredElements_);
  // -1 marks an element that has not been listed yet; a start of 0 or more reveals a repeated id.
  std::vector<int64_t> start(count, -1);
  std::vector<int> valuesOf(count, 0);
  std::vector<std::vector<float>> data(static_cast<size_t>(columns));
  for (auto& column : data)
    column.reserve(1024);
  bool rewrite = false;
  int64_t position = 0;
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0)
      totalProgress();
    int id;
    if (!text_.readInt(id)) {
      errorf("[%s]: Could not read element id.", block);
      return;
    }
    if (id < 1 || id > declaredElements_ || !elementListed_[size_t(id) - 1]) {
      errorf("[%s]: Invalid element id: %d", block, id);
      return;
    }
    const size_t e = size_t(id) - 1;
    if (start[e] >= 0) {
      errorf("[%s]: Invalid result count.", block);
      return;
    }
    const int type = typeByElement_[e];
    // Counts the element's values per column: 8 nodes with k = 6 give 48. For Gauss points it is
    // only what the quadrature leads to expect, and the count in the file replaces it below.
    int v = rk.location == Location::ElementNodes ? elementTypes[type].nodes * k
            : rk.location == Location::Elements   ? k
                                                  : pointsOfQuadrature(integrationByElement_[e]) * k;
    if (rk.location == Location::GaussPoints) {
      int g;
      if (!text_.readInt(g) || g < 1 || !plausible(int64_t(g) * k * columns)) {
        errorf("[%s]: Invalid number of gauss points at element: %d", gaussName, id);
        return;
      }
      if (stepCounter_ == 1) {
        // An expected count of 0 is not compared. On a mismatch the file's count wins and the
        // element's integration number becomes 0; the stored integration columns are then
        // corrected at the end through rewrite.
        if (v != 0 && v != g * k) {
          warningf("[%s]: Number of gauss points does not match quadrature at element %d.\n"
                   "Using default parameters.",
                   gaussName, id);
          integrationByElement_[e] = 0;
          rewrite = true;
        }
        gaussPointsByElement_[e] = g;
      }
      // The first step has just stored g, so this can fail only in later steps, which are held to
      // the stored count.
      if (gaussPointsByElement_[e] == g) {
        v = g * k;
      } else {
        errorf("[%s]: The number of gauss points is different for element %d in step %d.\n"
               "Number is %d. Expected %d.",
               gaussName, id, currentStep_, g, gaussPointsByElement_[e]);
        return;
      }
    }
    // Positions count values within one column. If element 7 is listed first with 4 values and
    // element 2 next, they start at 0 and 4, although element 2 is written first.
    start[e] = position;
    valuesOf[e] = v;
    for (int group = 0; group < v; ++group) {
      for (int c = 0; c < columns; ++c) {
        float value;
        if (!text_.readReal(value)) {
          errorf("[%s]: Invalid result count at element: %d.", block, id);
          return;
        }
        data[size_t(c)].push_back(value);
      }
    }
    position += v;
  }
  table.setNumber("SIZE", double(position));

  std::vector<float> out(static_cast<size_t>(position));
  for (int c = 0; c < columns; ++c) {
    const std::vector<float>& column = data[size_t(c)];
    size_t at = 0;
    for (size_t e = 0; e < count; ++e) {
      if (e % 100 == 0)
        totalProgress();
      const int points = valuesOf[e] / k;
      const std::vector<int>* r = nullptr;
      if (rk.location == Location::ElementNodes) {
        r = &nodeResequence_[typeByElement_[e]];
      } else if (rk.location == Location::GaussPoints) {
        const Quadrature* quad = quadrature(integrationByElement_[e]);
        // The quadrature's order is used only if it covers exactly the points present; otherwise
        // they stay in file order.
        if (quad && int(quad->resequence.size()) == points)
          r = &quad->resequence;
      }
      for (int p = 0; p < points; ++p) {
        // The resequence entry is the point's place in the file. With start 8, k = 6 and entry 2,
        // the six components are read from 8 + 2 * 6 = 20 onward.
        const int64_t from = start[e] + int64_t(r ? (*r)[size_t(p)] : p) * k;
        for (int q = 0; q < k; ++q)
          out[at++] = column[size_t(from + q)];
      }
    }
    table.setNumber("OFFSET_COL " + nfIntText(firstColumn + c), double(binary_.offset()));
    if (!binary_.writeReals(out.data(), out.size())) {
      errorf("[%s]: Could not write results for element: %d.", block, 1);
      return;
    }
  }
  table.setNumber("NUM_BYTES", 4.0 * double(position));
  if (checkBlockMore(block))
    return;
  if (rewrite)
    rewriteIntegrationColumns();
}

// Overwrites the integration numbers in place, 4 bytes each, in the order of the type's ids list.
// Those ids count from 1, the element arrays from 0.
bool NfImport::rewriteIntegrationColumns()
{
  for (int type = 0; type < NumElementTypes; ++type) {
    const std::vector<int>& ids = columns_[type].ids;
    if (countByType_[type] == 0 || ids.empty())
      continue;
    std::vector<int> integration(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
      integration[i] = integrationByElement_[size_t(ids[i]) - 1];
    if (!binary_.overwrite(integrationColumnOffset_[type], integration.data(),
                           4 * integration.size())) {
      errorf("[%%%s]: Cannot write to file.", (std::string("ELEMENT.") + elementTypes[type].name).c_str());
      return false;
    }
  }
  return true;
}

// The types belong to the latest ELEMENT.SCALAR header, so the count must equal its field count,
// and the numbering follows its data columns: after 3 earlier columns, a block of 2 sets
// DATATYPE_COL_4 and DATATYPE_COL_5.
void NfImport::dataTypeBlock()
{
  const int kind = 4; // ELEMENT.SCALAR
  int f = readIntOr0();
  if (f < 1 || f != fieldsInBlock_[kind]) {
    errorf("[RESULT.CASE.STEP.%s.DATATYPE]: Invalid number of result fields.", "ELEMENT.SCALAR");
    return;
  }
  NfIndexTable& table = stepTable().table("ELEMENT.SCALAR");
  const int firstColumn = columnCounter_[kind] - f + 1;
  std::string label;
  for (int i = 0; i < f; ++i) {
    if (!text_.readLabel(label)) {
      errorf("[RESULT.CASE.STEP.%s.DATATYPE]: Error reading result field data type.",
             "ELEMENT.SCALAR");
      return;
    }
    table.setString("DATATYPE_COL_" + nfIntText(firstColumn + i), label);
  }
}
