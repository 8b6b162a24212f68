/*
 * Collects formatted text in memory and hands it to the C stream in large blocks. Each append ends
 * in spill, which writes once 65536 bytes are reached, and flush sends the rest. A failed write
 * sets a flag that stays set until setFile, so appends can be chained and the outcome asked for
 * once at the end.
 */
#include "io/OvTextFileOutput.h"

#include <charconv>

namespace {
constexpr size_t spillSize = 1 << 16;
}

void OvTextFileOutput::setFile(std::FILE* file)
{
    _file = file;
    _buffer.clear();
    _failed = false;
}

void OvTextFileOutput::spill()
{
    if (_buffer.size() < spillSize)
        return;
    if (!_file || std::fwrite(_buffer.data(), 1, _buffer.size(), _file) != _buffer.size())
        _failed = true;
    // The buffer is emptied after a failure too, so it cannot keep growing on a full disk.
    _buffer.clear();
}

OvTextFileOutput& OvTextFileOutput::text(const char* s)
{
    _buffer.append(s);
    spill();
    return *this;
}

OvTextFileOutput& OvTextFileOutput::text(const std::string& s)
{
    _buffer.append(s);
    spill();
    return *this;
}

OvTextFileOutput& OvTextFileOutput::ch(char c)
{
    _buffer.push_back(c);
    spill();
    return *this;
}

OvTextFileOutput& OvTextFileOutput::integer(long long v)
{
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    _buffer.append(tmp, r.ptr);
    spill();
    return *this;
}

OvTextFileOutput& OvTextFileOutput::fixed(double v)
{
    // Large enough for %f of any double (up to 309 integer digits).
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 6);
    _buffer.append(tmp, r.ptr);
    spill();
    return *this;
}

OvTextFileOutput& OvTextFileOutput::general(double v, int precision, bool upper)
{
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, precision);
    // Covers inf and nan as well as the exponent: 1e+20 becomes 1E+20.
    if (upper)
        for (char* p = tmp; p != r.ptr; ++p)
            if (*p >= 'a' && *p <= 'z')
                *p = char(*p - 'a' + 'A');  // not toupper: the locale may map letters elsewhere
    _buffer.append(tmp, r.ptr);
    spill();
    return *this;
}

bool OvTextFileOutput::flush()
{
    if (!_buffer.empty()) {
        if (!_file || std::fwrite(_buffer.data(), 1, _buffer.size(), _file) != _buffer.size())
            _failed = true;
        _buffer.clear();
    }
    if (_file && std::fflush(_file) != 0)
        _failed = true;
    // Catches an error left on the stream by an earlier write.
    if (_file && std::ferror(_file))
        _failed = true;
    return !_failed;
}
