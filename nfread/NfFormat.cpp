/*
 * Expands a small printf-like format into a string capped at a byte limit, and turns single
 * numbers into text, with std::to_chars writing the digits into a local buffer.
 */
#include "NfFormat.h"

#include <charconv>
#include <cmath>

std::string nfFormat(size_t limit, const char* format, va_list args)
{
  std::string out;
  char number[64];
  for (const char* c = format; *c && out.size() < limit; ++c) {
    if (*c != '%') {
      out += *c;
      continue;
    }
    ++c;
    // A lone '%' at the end stops the loop and prints nothing.
    if (*c == '\0')
      break;
    if (*c == 'd') {
      auto r = std::to_chars(number, number + sizeof(number), va_arg(args, int));
      out.append(number, r.ptr);
    } else if (*c == 'f') {
      auto r = std::to_chars(number, number + sizeof(number), va_arg(args, double),
                             std::chars_format::fixed, 6);
      out.append(number, r.ptr);
    } else if (*c == 's') {
      const char* s = va_arg(args, const char*);
      out += s ? s : "";
    } else {
      out += *c;
    }
  }
  // The loop tests the limit before each format character, so one long %s can pass it; with limit
  // 10, a 25-character argument is cut here to 10.
  if (out.size() > limit)
    out.resize(limit);
  return out;
}

std::string nfIntText(long long value)
{
  char text[32];
  auto r = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, r.ptr);
}

std::string nfNumberText(double value)
{
  // Lua has no literal for these; the expressions evaluate to them.
  if (std::isnan(value))
    return "0/0";
  if (std::isinf(value))
    return value > 0 ? "1/0" : "-1/0";
  char text[64];
  auto r = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 14);
  return std::string(text, r.ptr);
}
