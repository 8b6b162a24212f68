/*
 * Stores the last error text and flag in an error object and passes errors and warnings to
 * optional callbacks. The formatted variants compose the text and then go through the plain ones.
 * A null error object is accepted throughout.
 */
#include "NfError.h"
#include "NfFormat.h"

#include <cstring>
#include <new>

nfread_Error* nfread_createError(void)
{
  return new (std::nothrow) nfread_Error;
}

void nfread_destroyError(nfread_Error* error)
{
  delete error;
}

void nfread_clearError(nfread_Error* error)
{
  if (!error)
    return;
  error->message[0] = '\0';
  error->hasError = 0;
}

int nfread_hasError(const nfread_Error* error)
{
  return error ? error->hasError : 0;
}

const char* nfread_getError(const nfread_Error* error)
{
  return error ? error->message : "";
}

void nfread_setErrorFunc(nfread_Error* error, nfread_MessageFunc func, void* userData)
{
  if (!error)
    return;
  error->errorCallback = func;
  error->errorUserData = userData;
}

void nfread_setWarningFunc(nfread_Error* error, nfread_MessageFunc func, void* userData)
{
  if (!error)
    return;
  error->warningCallback = func;
  error->warningUserData = userData;
}

int nfread_reportError(nfread_Error* error, const char* text)
{
  // The result is 1 in every case, so a caller can report and return its failure code in one
  // statement.
  if (!error)
    return 1;
  if (!text)
    text = "";
  // At most 512 bytes are stored, and the array's 4 spare bytes leave room for the NUL. The
  // callback below gets the uncut text.
  size_t n = strnlen(text, nfread_Error::MessageSize);
  memcpy(error->message, text, n);
  error->message[n] = '\0';
  error->hasError = 1;
  if (error->errorCallback)
    error->errorCallback(text, error->errorUserData);
  return 1;
}

int nfread_reportErrorf(nfread_Error* error, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = nfFormat(nfread_Error::ErrorLimit, format ? format : "", args);
  va_end(args);
  return nfread_reportError(error, text.c_str());
}

int nfread_reportWarning(nfread_Error* error, const char* text)
{
  // Without a callback the warning is dropped and 0 returned; otherwise the callback's own result
  // decides.
  if (!error || !error->warningCallback)
    return 0;
  return error->warningCallback(text ? text : "", error->warningUserData);
}

int nfread_reportWarningf(nfread_Error* error, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = nfFormat(nfread_Error::WarningLimit, format ? format : "", args);
  va_end(args);
  return nfread_reportWarning(error, text.c_str());
}
