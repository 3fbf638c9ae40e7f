// A small in-memory store of an INI text file: sections of tagged string
// items, read from and written to a file in one pass each.
//
// Results: 0 success (or 1/0 for the yes/no questions), negative on error:
// -12 out of memory, -65 missing handle or argument, -95 access denied,
// -5001 the file could not be opened for reading, other negative codes from
// the file system.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

inline constexpr int INI_OUT_OF_MEMORY = -12;
inline constexpr int INI_NULL_ARGUMENT = -65;
inline constexpr int INI_ACCESS_DENIED = -95;
inline constexpr int INI_CANNOT_OPEN_FILE = -5001;
inline constexpr int INI_IO_ERROR = -5002;

struct IniStore;
using IniText = IniStore*;

struct IniDeleter {
    void operator()(IniStore* store) const;
};
// An owning handle; Ini_Dispose frees a store explicitly.
using IniHandle = std::unique_ptr<IniStore, IniDeleter>;

// "ini$$<writer's process id>.<attempt>.TMP" beside the file written, 1000
// attempts (atomicfile.h).
struct TempFileNames;
extern const TempFileNames kIniTempNames;

IniHandle Ini_New(int automaticSorting);
void Ini_Dispose(IniHandle& handle);
int Ini_ReadFromFile(IniStore* handle, std::string_view path);
int Ini_WriteToFile(IniStore* handle, std::string_view path);
int Ini_SectionExists(IniStore* handle, std::string_view sectionName);
int Ini_GetStringIntoBuffer(IniStore* handle, std::string_view sectionName, std::string_view tag,
                            char* buffer, std::size_t bufferSize);
int Ini_PutString(IniStore* handle, std::string_view sectionName, std::string_view tag,
                  std::string_view value);
