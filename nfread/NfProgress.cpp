/*
 * Lets a long task report ratios and labels through optional callbacks and learn whether it should
 * go on. The report functions call their callback if one is set, then return the running flag they
 * share, so a 0 from one callback makes later reports of the other kinds return 0 as well. A
 * missing callback never stops the task, and callbacks are still called after a stop.
 */
#include "NfProgress.h"
#include "NfError.h"
#include "NfFormat.h"

#include <new>

nfread_Progress* nfread_createProgress(void)
{
  return new (std::nothrow) nfread_Progress;
}

void nfread_destroyProgress(nfread_Progress* progress)
{
  delete progress;
}

void nfread_setTotalProgressFunc(nfread_Progress* progress, nfread_RatioFunc func, void* userData)
{
  // Null is accepted throughout: setters do nothing, and reports return 0, which reads as stopped.
  if (!progress)
    return;
  progress->totalCallback = func;
  progress->totalUserData = userData;
}

void nfread_setPartialProgressFunc(nfread_Progress* progress, nfread_RatioFunc func,
                                   void* userData)
{
  if (!progress)
    return;
  progress->partialCallback = func;
  progress->partialUserData = userData;
}

void nfread_setPartialProgressLabelFunc(nfread_Progress* progress, nfread_MessageFunc func,
                                        void* userData)
{
  if (!progress)
    return;
  progress->labelCallback = func;
  progress->labelUserData = userData;
}

int nfread_reportTotalProgress(nfread_Progress* progress, double ratio)
{
  if (!progress)
    return 0;
  if (progress->totalCallback && !progress->totalCallback(ratio, progress->totalUserData))
    progress->running = 0;
  return progress->running;
}

int nfread_reportPartialProgress(nfread_Progress* progress, double ratio)
{
  if (!progress)
    return 0;
  if (progress->partialCallback && !progress->partialCallback(ratio, progress->partialUserData))
    progress->running = 0;
  return progress->running;
}

int nfread_reportPartialProgressLabelf(nfread_Progress* progress, const char* format, ...)
{
  if (!progress)
    return 0;
  // Without a label callback the text is never formatted, so unused labels cost little.
  if (progress->labelCallback) {
    va_list args;
    va_start(args, format);
    std::string text = nfFormat(nfread_Error::WarningLimit, format ? format : "", args);
    va_end(args);
    // The text lives only until this block ends, so a callback that wants to keep it must copy it.
    if (!progress->labelCallback(text.c_str(), progress->labelUserData))
      progress->running = 0;
  }
  return progress->running;
}

void nfread_stopProgress(nfread_Progress* progress)
{
  if (progress)
    progress->running = 0;
}

int nfread_getProgressIsRunning(const nfread_Progress* progress)
{
  return progress ? progress->running : 0;
}
