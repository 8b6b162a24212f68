/*
 * Gives the tests scratch directories, byte-exact file access and short ways to run the library's
 * conversion and opening. Text goes from convertText to convertFile, which leaves a .p3b and .p3i
 * pair that NfOpened then opens under the same base name. Library failures come back as result
 * codes and messages, so that tests can compare them. Declare the NfScratchDir before an NfOpened
 * that uses it: destruction runs in reverse, so the handle is closed before the directory is
 * removed.
 */
#include "NfTestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include "OrvaTestPaths.h"

namespace fs = std::filesystem;

NfScratchDir::NfScratchDir()
{
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("nfread-" + std::to_string(device()));
    // create_directory returns false when the name already exists, so a directory is never shared
    // with another run; a new random name is tried instead.
    if (fs::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

NfScratchDir::~NfScratchDir()
{
  std::error_code ignored;
  // The overload with an error code reports failure without throwing, which matters in a
  // destructor.
  fs::remove_all(path_, ignored);
}

std::vector<std::string> NfScratchDir::entries() const
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // The iterator gives no fixed order; sorting lets tests compare against a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const std::string& path, const std::string& content)
{
  // Binary mode keeps CR LF pairs and NUL bytes as given. The stream is closed on return, before
  // the library reads the file.
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string fixture(const std::string& name)
{
  return readFile(std::string(ORVA_TEST_DATA_DIR) + "/tests/data/" + name);
}

namespace {
int collectWarning(const char* text, void* userData)
{
  static_cast<std::vector<std::string>*>(userData)->push_back(text);
  return 1;
}
} // namespace

NfConversion convertFile(const std::string& textPath, const std::string& base)
{
  NfConversion conversion;
  nfread_Import* import =
    nfread_createImport(textPath.c_str(), (base + ".p3b").c_str(), (base + ".p3i").c_str());
  // The callback writes straight into the local result, so the import must be destroyed before
  // that result goes away.
  nfread_setWarningFunc(nfread_getImportErrorHandler(import), collectWarning,
                        &conversion.warnings);
  conversion.result = nfread_convertInput(import);
  // Copies the message into a string while the import that owns the handler still exists.
  conversion.error = nfread_getError(nfread_getImportErrorHandler(import));
  nfread_destroyImport(import);
  return conversion;
}

NfConversion convertText(const NfScratchDir& dir, const std::string& text)
{
  writeFile(dir.file("model.nf"), text);
  return convertFile(dir.file("model.nf"), dir.file("model"));
}

// The open uses file_, so file_ has to stay declared before result_ in the class: members are
// initialised in declaration order.
NfOpened::NfOpened(const std::string& base)
  : file_(nfread_createFile((base + ".p3b").c_str(), (base + ".p3i").c_str())),
    result_(nfread_openFile(file_))
{
}

NfOpened::~NfOpened()
{
  nfread_closeFile(file_);
  nfread_destroyFile(file_);
}

std::string NfOpened::error() const
{
  return nfread_getError(nfread_getFileErrorHandler(file_));
}
