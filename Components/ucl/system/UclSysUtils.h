// Process-wide named shared-memory blocks, module-name and file-version helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Maps the named block, or takes one more reference to it when this process holds it
// already. Answers 183 (ERROR_ALREADY_EXISTS) when the block existed, else 0. On NT 4 and
// older (and an unknown version) a name with "\" or an empty one raises ESharedMemError.
int OpenSharedBlock(void*& Address, const std::string& Name, uint32_t Size, uint32_t DesiredAccess);

// Drops one reference; the last one unmaps the block. True for nullptr and for a block of
// the table (Address becomes nullptr), False for any other address (Address stays).
bool CloseSharedBlock(void*& Address);

// True when this process created the mapping of the block at Address, False when it opened
// one that existed before (possibly made by another process) or holds no such block.
bool SharedBlockCreatedHere(const void* Address);

std::string ModuleFileName(HMODULE Module);
// The file's fixed version information; False when the file has none of the right size.
bool ReadFixedFileInfo(const std::string& FileName, VS_FIXEDFILEINFO& Info);
void ZeroFill(void* Buffer, int Size);

// The table works before the start-up; the shut-down frees the table's lock.
void FinalizeUclSysUtils();
