// Under LeakSanitizer: Qt's offscreen platform keeps its screen and fonts
// until the process ends. Only those are let through.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5Gui.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
