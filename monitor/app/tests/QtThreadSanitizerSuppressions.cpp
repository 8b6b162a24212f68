// Under ThreadSanitizer: Qt is not instrumented, so the ordering that its own
// mutexes give a thread's end, its queued finished() event and its wait
// condition is invisible to the tool. Only those Qt frames are let through;
// the parse result itself is handed over through an atomic.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:QWaitCondition::~QWaitCondition\nrace:QCoreApplicationPrivate::sendPostedEvents\n";
}
