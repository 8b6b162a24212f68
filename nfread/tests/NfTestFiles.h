// Helpers of the nfread tests: a scratch directory per test, conversion of a
// neutral text with its messages, and an opened cache file pair.
#ifndef NFREAD_TESTS_NFTESTFILES_H
#define NFREAD_TESTS_NFTESTFILES_H

#include "nfread.h"

#include <string>
#include <vector>

// Type codes of the queries, as the library's tables number them.
constexpr int T3 = 0;
constexpr int Q4 = 2;
constexpr int BRICK8 = 16;

constexpr int Displacement = 0;
constexpr int NodalScalar = 1;
constexpr int GaussScalar = 3;
constexpr int ElementScalar = 4;
constexpr int NodalVector = 5;
constexpr int ElementNodalVector = 6;
constexpr int GaussTensor = 11;

class NfScratchDir {
public:
  NfScratchDir();
  ~NfScratchDir();
  NfScratchDir(const NfScratchDir&) = delete;
  NfScratchDir& operator=(const NfScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the plain files in the directory, sorted.
  std::vector<std::string> entries() const;

private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
std::string fixture(const std::string& name);

struct NfConversion {
  int result = -1;
  std::string error;
  std::vector<std::string> warnings;
};

// Converts textPath into base.p3b and base.p3i.
NfConversion convertFile(const std::string& textPath, const std::string& base);
// Writes text to dir/model.nf and converts it into dir/model.p3b and .p3i.
NfConversion convertText(const NfScratchDir& dir, const std::string& text);

// A file handle on base.p3b and base.p3i, opened at construction.
class NfOpened {
public:
  explicit NfOpened(const std::string& base);
  ~NfOpened();
  NfOpened(const NfOpened&) = delete;
  NfOpened& operator=(const NfOpened&) = delete;

  nfread_File* get() const { return file_; }
  int openResult() const { return result_; }
  std::string error() const;

private:
  nfread_File* file_;
  int result_;
};

#endif
