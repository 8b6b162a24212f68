// The library's own message formatter: %d, %f and %s only; '%' followed by
// any other character gives that character. Numbers never follow the locale.
#ifndef NFREAD_NFFORMAT_H
#define NFREAD_NFFORMAT_H

#include <cstdarg>
#include <string>

std::string nfFormat(size_t limit, const char* format, va_list args);

// Locale-free number texts.
std::string nfIntText(long long value);
// Lua's "%.14g" form; non-finite values as expressions Lua evaluates to them.
std::string nfNumberText(double value);

#endif
