#pragma once
// Per-thread indentation of log lines, two blanks a level.

void OvLogIdent(int delta);
// Returns the calling thread's level and sets it to 0.
int OvLogIdentClear();

// Raises the calling thread's indentation for its lifetime.
class OvLogIdenter
{
public:
    explicit OvLogIdenter(int amount = 1);
    ~OvLogIdenter();
    OvLogIdenter(const OvLogIdenter&) = delete;  // a copy would lower the level twice
    OvLogIdenter& operator=(const OvLogIdenter&) = default;

private:
    int _amount;
};

// Clears the calling thread's indentation for its lifetime.
class OvLogIdentClearer
{
public:
    OvLogIdentClearer();
    ~OvLogIdentClearer();
    OvLogIdentClearer(const OvLogIdentClearer&) = delete;
    OvLogIdentClearer& operator=(const OvLogIdentClearer&) = default;

private:
    int _level;
};
