// Sequential reader of the neutral text file through its own buffer. Numbers
// are parsed with std::from_chars, so the process locale never matters.
#ifndef NFREAD_NFTEXTREADER_H
#define NFREAD_NFTEXTREADER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class NfTextReader {
public:
  NfTextReader() = default;
  NfTextReader(const NfTextReader&) = delete;
  NfTextReader& operator=(const NfTextReader&) = delete;
  ~NfTextReader();

  // Opens the file and measures its size; false when either fails.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  uint64_t size() const { return size_; }
  uint64_t position() const { return base_ + pos_; }
  // Bytes not yet read: no block can announce more values than this.
  uint64_t remaining() const { return size_ > position() ? size_ - position() : 0; }

  // Next character without consuming it, -1 at the end of the file.
  int peek() { return pos_ < len_ ? static_cast<unsigned char>(buffer_[pos_]) : refill(); }
  void advance() { ++pos_; }
  static bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
                                      c == '\v' || c == '\f'; }
  void skipBlanks();

  bool readInt(int& value);
  bool readReal(float& value);
  // Quoted or rest-of-line label of at most 80 characters; false when empty.
  bool readLabel(std::string& label);
  // Everything up to the next '%' (left unread) or the end of the file.
  std::string readFreeText();
  // Up to the next white space; characters beyond maxLength are dropped.
  bool readWord(std::string& word, size_t maxLength);
  // Up to the next white space, at most maxLength characters; the rest stays unread.
  bool readTagWord(std::string& word, size_t maxLength);
  // Skips to the next '%' and consumes it; false at the end of the file.
  bool skipToTag();

  static constexpr size_t LabelLength = 80;

private:
  int refill();
  // Collects the characters of a number token into text; false when too long.
  bool scanNumber(char* text, size_t& length, bool real);

  FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t base_ = 0;
  uint64_t size_ = 0;
};

#endif
