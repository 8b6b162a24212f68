// The import handle: converts a neutral text file into the binary data file
// and the index file. The tag loop and the common value readers live in
// NfImport.cpp, the model tag readers in NfImportModel.cpp and the RESULT
// family in NfImportResults.cpp.
#ifndef NFREAD_NFIMPORT_H
#define NFREAD_NFIMPORT_H

#include "NfBinaryWriter.h"
#include "NfIndexTable.h"
#include "NfTables.h"
#include "NfTextReader.h"
#include "nfread.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class NfImport {
public:
  NfImport(const char* textPath, const char* binaryPath, const char* indexPath);
  NfImport(const NfImport&) = delete;
  NfImport& operator=(const NfImport&) = delete;
  ~NfImport();

  bool valid() const { return error_ && progress_; }
  int convert();
  // Opens the text file and creates the binary data file.
  bool openFiles();
  int checkBlockMore(const char* tag);
  int checkBlockLess(const char* tag);
  int integrationTag(const std::string& subTag, int64_t* offset);
  double progressRatio() const;

  nfread_Error* error() { return error_; }
  nfread_Progress* progress() { return progress_; }

private:
  struct Quadrature {
    int points = 0;
    std::vector<int> resequence; // 0-based, one entry per point
  };
  struct ElementColumns {
    std::vector<int> ids, materials, thicknesses, integrations, nodes;
  };
  // REZONE and RECONSTRUCT share one reader.
  struct CaseArray {
    explicit CaseArray(const char* arrayName) : name(arrayName) {}
    const char* name;
    bool pending = false;
    bool exists = false;
    int currentCase = 0;
    std::vector<int> byElement;
  };
  struct LabelBlock {
    int count = 0;
    int64_t offsetLabel = 0;
    int64_t bytesLabel = 0;
    int64_t offsetId = 0;
  };

  // Tag loop and deferred writes.
  bool runTagLoop();
  void dispatch(const std::string& tag, const std::string& subTag);
  bool writeModelPending();
  bool saveIndex();

  // Reports; the formatted forms go through the library's formatter.
  void error(const char* text);
  void errorf(const char* format, ...);
  void warning(const char* text);
  void warningf(const char* format, ...);
  void warnUnrecognized(const std::string& tag, const std::string& subTag);
  bool failed() const;
  void totalProgress();
  void progressLabel(const std::string& label);

  // Value helpers. A count is rejected when negative or when the rest of the
  // text file cannot hold its values.
  bool readCount(const std::string& name, int& count, int64_t valuesPerRecord);
  bool plausible(int64_t values) const;
  int readIntOr0();
  float readRealOr0();
  bool readLabelBlock(const std::string& name, bool countRead, LabelBlock& block);
  void storeLabelBlock(NfIndexTable& table, const char* countKey, const LabelBlock& block);
  // n records of an id and some values: the values as read, then the ids.
  // The count is read here; a non-negative expectedCount must match it.
  int recordsThenIds(const std::string& path, int valuesPerRecord, bool reals,
                     const char* countKey, const char* valueSuffix, int expectedCount = -1);

  // Model tag readers.
  void remarkTag(const std::string& subTag);
  void headerTag(const std::string& subTag);
  void nodeTag(const std::string& subTag);
  void nodalTag(const std::string& subTag);
  void materialTag(const std::string& subTag);
  void materialKindBlock(int kind);
  void materialPropertyBlock(const char* property);
  void loadTag(const std::string& subTag);
  void integrationOrders();
  void quadratureTag(const std::string& subTag);
  void createQuadratureTables(int maxId);
  void elementTag(const std::string& subTag);
  void elementHeader();
  void elementBlock(int type);
  void elementResequence(int type, const std::string& subTag);
  void initResequences();
  void caseArrayTag(CaseArray& array, const std::string& subTag);
  bool checkElementsDeclared();
  bool writeQuadratureCount();
  bool writeElementColumns();
  bool writeCaseArray(CaseArray& array);

  // RESULT family.
  void resultTag(const std::string& subTag);
  void resultHeader();
  void resultCase();
  void resultStep();
  bool closeStep();
  bool closeCase();
  void displacementBlock();
  void fieldHeader(int kind);
  void dataBlock(int kind);
  void nodalData(NfIndexTable& table, int columns, int components, int firstColumn,
                 const std::string& name, int entries);
  void elementData(NfIndexTable& table, int kind, int columns, int firstColumn, int entries);
  bool rewriteIntegrationColumns();
  void dataTypeBlock();
  NfIndexTable& stepTable();
  int pointsOfQuadrature(int integrationId) const;
  const Quadrature* quadrature(int integrationId) const;

  std::string textPath_, binaryPath_, indexPath_;
  nfread_Error* error_ = nullptr;
  nfread_Progress* progress_ = nullptr;
  NfTextReader text_;
  NfBinaryWriter binary_;
  NfIndexTable index_;
  bool endSeen_ = false;

  bool quadTables_ = false;
  bool quadDeclared_ = false;
  bool quadPending_ = false;
  int quadMaxId_ = 0;
  std::unordered_map<int, Quadrature> quadratures_;

  int currentLoadCase_ = 0;
  // NODE and NODE.COORD must agree: callers size coordinate buffers by the first.
  int declaredNodes_ = -1;
  int coordinates_ = -1;

  int declaredElements_ = 0;
  int elementsRead_ = 0;
  bool resequenceReady_ = false;
  std::array<std::vector<int>, NfTables::NumElementTypes> nodeResequence_;
  std::array<bool, NfTables::NumElementTypes> resequenceGiven_ = {};
  std::vector<char> elementListed_;
  std::vector<int> integrationByElement_;
  std::vector<int> typeByElement_;
  std::vector<int> gaussPointsByElement_;
  std::array<int64_t, NfTables::NumElementTypes> integrationColumnOffset_ = {};
  std::array<int, NfTables::NumElementTypes> countByType_ = {};
  std::array<ElementColumns, NfTables::NumElementTypes> columns_;
  bool elementsPending_ = false;
  bool elementsChecked_ = false;

  bool resultsPending_ = false;
  bool caseOpen_ = false;
  int currentCase_ = 0;
  int currentStep_ = 0;
  int declaredSteps_ = 0;
  int case1Steps_ = 0;
  int stepCounter_ = 0;
  std::array<int, NfTables::NumResultKinds> fieldsInBlock_ = {};
  std::array<int, NfTables::NumResultKinds> columnCounter_ = {};
  std::array<std::string, NfTables::NumResultKinds> fieldLabels_;

  CaseArray rezone_ = CaseArray("REZONE");
  CaseArray reconstruct_ = CaseArray("RECONSTRUCT");
};

struct nfread_Import : NfImport {
  using NfImport::NfImport;
};

#endif
