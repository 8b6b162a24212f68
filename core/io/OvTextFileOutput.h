#pragma once
// Buffered text output of the Medit and neutral-file writers: numbers are
// formatted without the process locale and the stream state is kept, so a
// writer can tell a full disk from a finished block.

#include <cstdio>
#include <string>

class OvTextFileOutput
{
public:
    explicit OvTextFileOutput(std::FILE* file = nullptr) : _file(file) {}
    OvTextFileOutput(const OvTextFileOutput&) = delete;
    OvTextFileOutput& operator=(const OvTextFileOutput&) = delete;

    // Drops what is buffered for the old file.
    void setFile(std::FILE* file);
    std::FILE* file() const { return _file; }

    OvTextFileOutput& text(const char* s);
    OvTextFileOutput& text(const std::string& s);
    OvTextFileOutput& ch(char c);
    // "%d"
    OvTextFileOutput& integer(long long v);
    // "%f"
    OvTextFileOutput& fixed(double v);
    // "%.<precision>g", or "%G" style with upper set.
    OvTextFileOutput& general(double v, int precision, bool upper = false);

    // Writes the buffer and flushes the file; false after any failed write.
    bool flush();
    bool failed() const { return _failed; }
    // No write has failed so far (what is still buffered is not tried).
    bool good() const { return !_failed && (!_file || !std::ferror(_file)); }

private:
    void spill();

    std::FILE* _file;
    std::string _buffer;
    bool _failed = false;
};
