#pragma once
// DosQueryPathInfo: what the viewer asks of a path name. Only the full-name
// level exists; the expansion is lexical (qel::os::FullName), so the name need
// not exist.
#include <cstdint>

constexpr uint32_t FIL_QUERYFULLNAME = 5;
constexpr uint32_t CCHMAXPATH = 260;

constexpr uint32_t NO_ERROR = 0;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_BUFFER_OVERFLOW = 111;
constexpr uint32_t ERROR_INVALID_LEVEL = 124;

// The full name of pszPathName into pInfoBuf (cbInfoBuf bytes, zero-terminated);
// the buffer may be the name itself. On an error the buffer is left unchanged.
uint32_t DosQueryPathInfo(const char* pszPathName, uint32_t ulInfoLevel, void* pInfoBuf,
                          uint32_t cbInfoBuf);
