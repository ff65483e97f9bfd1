/*
 * Expands a path name lexically into the caller's buffer; every check that can fail comes before
 * the only write to it.
 */
#include "platform/os/PathInfo.h"

#include "platform/os/Names.h"

#include <cstring>
#include <string>

uint32_t DosQueryPathInfo(const char* pszPathName, uint32_t ulInfoLevel, void* pInfoBuf,
                          uint32_t cbInfoBuf) {
    if (ulInfoLevel != FIL_QUERYFULLNAME) return ERROR_INVALID_LEVEL;
    if (!pszPathName || !*pszPathName || !pInfoBuf) return ERROR_INVALID_PARAMETER;
    std::string full = qel::os::FullName(pszPathName); // copied before the buffer is written
    // Equality is refused too, because the terminating zero needs a byte: 259 characters fit in
    // 260.
    if (full.size() >= cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pInfoBuf, full.c_str(), full.size() + 1);
    return NO_ERROR;
}
