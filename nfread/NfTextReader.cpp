/*
 * Turns a file into numbers, words, labels and free text in one forward pass over a buffer. The
 * token readers look at a character with peek(), consume it with advance(), and reach the file
 * only when the buffer is used up and refill() loads the next chunk. They share one position, and
 * a failed read does not put it back, so a token cannot be tried again as another type. Without an
 * open file peek() gives -1, the same as at the end.
 */
#include "NfTextReader.h"

#include <charconv>
#include <cmath>

namespace {
constexpr size_t BufferSize = 1 << 16;
constexpr size_t NumberLength = 64;

bool isDigit(int c)
{
  return c >= '0' && c <= '9';
}

void trimTrailingBlanks(std::string& text)
{
  while (!text.empty() && NfTextReader::isBlank(static_cast<unsigned char>(text.back())))
    text.pop_back();
}
} // namespace

NfTextReader::~NfTextReader()
{
  close();
}

bool NfTextReader::open(const std::string& path)
{
  close();
  file_ = fopen(path.c_str(), "rb");
  if (!file_)
    return false;
  if (fseeko(file_, 0, SEEK_END) != 0) {
    close();
    return false;
  }
  off_t end = ftello(file_);
  // Measuring left the file at its end; without the seek back the first fread would find nothing.
  if (end < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
    close();
    return false;
  }
  size_ = static_cast<uint64_t>(end);
  buffer_.resize(BufferSize);
  // An empty buffer makes the first peek() call refill(). base_ needs its own reset because
  // close() leaves it at the old file's value.
  pos_ = len_ = 0;
  base_ = 0;
  return true;
}

void NfTextReader::close()
{
  if (file_)
    fclose(file_);
  file_ = nullptr;
  pos_ = len_ = 0;
}

int NfTextReader::refill()
{
  if (!file_)
    return -1;
  // Counts the used chunk before len_ is overwritten, so position() does not jump: 0 + 65536
  // becomes 65536 + 0. At the end of the file len_ is 0 and repeated calls add nothing.
  base_ += len_;
  pos_ = 0;
  len_ = fread(buffer_.data(), 1, buffer_.size(), file_);
  return len_ > 0 ? static_cast<unsigned char>(buffer_[0]) : -1;
}

void NfTextReader::skipBlanks()
{
  int c;
  while ((c = peek()) >= 0 && isBlank(c))
    advance();
}

bool NfTextReader::scanNumber(char* text, size_t& length, bool real)
{
  length = 0;
  bool fits = true;
  auto take = [&](int c) {
    // An over-long token is still consumed to its end, so the next read does not start in its
    // middle.
    if (length < NumberLength - 1)
      text[length++] = static_cast<char>(c);
    else
      fits = false;
    advance();
  };
  int c = peek();
  if (c == '+' || c == '-') {
    take(c);
    c = peek();
  }
  if (real && (c == 'i' || c == 'I' || c == 'n' || c == 'N')) {
    // inf, infinity, nan as the writer's "%g" prints them
    while ((c = peek()) >= 0 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      take(c);
    return fits;
  }
  while (isDigit(c = peek()))
    take(c);
  // An integer ends here: from "3.5" it takes 3 and leaves ".5" unread.
  if (!real)
    return fits;
  if (c == '.') {
    take(c);
    while (isDigit(c = peek()))
      take(c);
  }
  if (c == 'e' || c == 'E') {
    take(c);
    c = peek();
    if (c == '+' || c == '-')
      take(c);
    while (isDigit(c = peek()))
      take(c);
  }
  return fits;
}

bool NfTextReader::readInt(int& value)
{
  skipBlanks();
  char text[NumberLength];
  size_t length;
  if (!scanNumber(text, length, false))
    return false;
  // std::from_chars accepts a leading '-' but not a '+'.
  const char* first = text;
  if (length > 0 && *first == '+')
    ++first;
  int parsed;
  auto r = std::from_chars(first, text + length, parsed);
  // Rejects an empty token, a lone sign and a value such as 2147483648 that overflows a 32-bit
  // int.
  if (r.ec != std::errc() || r.ptr != text + length)
    return false;
  value = parsed;
  return true;
}

bool NfTextReader::readReal(float& value)
{
  skipBlanks();
  char text[NumberLength];
  size_t length;
  if (!scanNumber(text, length, true))
    return false;
  const char* first = text;
  if (length > 0 && *first == '+')
    ++first;
  double parsed;
  auto r = std::from_chars(first, text + length, parsed);
  if (r.ec != std::errc() || r.ptr == first)
    return false;
  value = static_cast<float>(parsed);
  return true;
}

bool NfTextReader::readLabel(std::string& label)
{
  label.clear();
  skipBlanks();
  int c = peek();
  if (c == '\'') {
    advance();
    while ((c = peek()) >= 0 && c != '\n' && isBlank(c))
      advance();
    // A quoted label may run over line ends; characters past LabelLength are consumed but not
    // stored.
    while ((c = peek()) >= 0 && c != '\'') {
      if (label.size() < LabelLength)
        label += static_cast<char>(c);
      advance();
    }
    if (c == '\'')
      advance();
  } else {
    while ((c = peek()) >= 0 && c != '\n') {
      if (label.size() < LabelLength)
        label += static_cast<char>(c);
      advance();
    }
    if (c == '\n')
      advance();
  }
  trimTrailingBlanks(label);
  return !label.empty();
}

std::string NfTextReader::readFreeText()
{
  std::string text;
  skipBlanks();
  int c;
  while ((c = peek()) >= 0 && c != '%') {
    text += static_cast<char>(c);
    advance();
  }
  trimTrailingBlanks(text);
  return text;
}

bool NfTextReader::readWord(std::string& word, size_t maxLength)
{
  word.clear();
  skipBlanks();
  int c;
  while ((c = peek()) >= 0 && !isBlank(c)) {
    if (word.size() < maxLength)
      word += static_cast<char>(c);
    advance();
  }
  return !word.empty();
}

bool NfTextReader::readTagWord(std::string& word, size_t maxLength)
{
  word.clear();
  skipBlanks();
  int c;
  while (word.size() < maxLength && (c = peek()) >= 0 && !isBlank(c)) {
    word += static_cast<char>(c);
    advance();
  }
  return !word.empty();
}

bool NfTextReader::skipToTag()
{
  int c;
  while ((c = peek()) >= 0) {
    advance();
    if (c == '%')
      return true;
  }
  return false;
}
