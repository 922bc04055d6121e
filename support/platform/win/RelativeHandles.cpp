/*
 * Wraps the native NtCreateFile and NtQueryDirectoryFile calls so that a name can be opened
 * relative to an already open folder handle and then checked. OpenRelative is the base that the
 * other calls build on. ListedAttributes uses it to reopen the parent folder itself and read that
 * folder's own listing. IsLink combines the handle's attributes with that listing. List walks a
 * whole listing through the handle it is given.
 */
#include "support/platform/win/RelativeHandles.h"

// Not declared by MinGW's headers; exported by ntdll.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                                               PIO_STATUS_BLOCK status, PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                               PUNICODE_STRING fileName, BOOLEAN restartScan);

namespace orv::platform {

TOpened OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                     ULONG options) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  // Length counts bytes, not characters, and no terminating zero: "abc" gives 6, since
  // UNICODE_STRING carries its own length.
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // SYNCHRONIZE goes with the synchronous option in kSynchronous, and FILE_READ_ATTRIBUTES lets
  // IsReparsePoint and IsFolder query the handle whatever access the caller asked for.
  const NTSTATUS status = NtCreateFile(&handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                                       FILE_ATTRIBUTE_NORMAL, share, disposition, options | kSynchronous, nullptr, 0);
  // On failure the handle stays empty, so callers must check status before using it.
  return {status, THandle(NT_SUCCESS(status) ? handle : nullptr)};
}

bool IsReparsePoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsFolder(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
         (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

ULONG ListedAttributes(HANDLE parent, const std::wstring& name) {
  // The empty name reopens parent itself; this handle closes when folder leaves scope at return.
  const TOpened folder = OpenRelative(parent, L"", FILE_LIST_DIRECTORY, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE);
  if (!NT_SUCCESS(folder.status)) return 0;
  // Room for one entry whose name is up to 2 * MAX_PATH wide characters; the alignment suits the
  // structure's 64-bit fields.
  alignas(8) unsigned char buffer[sizeof(FILE_DIRECTORY_INFORMATION) + 2 * MAX_PATH * sizeof(wchar_t)];
  UNICODE_STRING mask;
  mask.Buffer = const_cast<wchar_t*>(name.c_str());
  mask.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  mask.MaximumLength = mask.Length;
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtQueryDirectoryFile(folder.handle.get(), nullptr, nullptr, nullptr, &io, buffer,
                                               sizeof buffer, FileDirectoryInformation, TRUE, &mask, TRUE);
  // A failed query or no matching entry reads as no attributes at all, so IsLink then relies on
  // the handle alone.
  if (!NT_SUCCESS(status)) return 0;
  return reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer)->FileAttributes;
}

bool IsLink(HANDLE folder, const std::wstring& name, HANDLE opened) {
  return IsReparsePoint(opened) || (ListedAttributes(folder, name) & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::vector<std::pair<std::wstring, ULONG>> List(HANDLE folder) {
  std::vector<std::pair<std::wstring, ULONG>> entries;
  std::vector<unsigned char> buffer(64 * 1024);
  // Only the first call restarts the scan; later calls continue after the last batch returned.
  for (BOOL restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer.data(),
                                                 static_cast<ULONG>(buffer.size()), FileDirectoryInformation, FALSE,
                                                 nullptr, static_cast<BOOLEAN>(restart));
    // The loop ends only here, so a failure partway returns the entries gathered so far.
    if (!NT_SUCCESS(status) || status == static_cast<NTSTATUS>(0x80000006)) return entries;  // no more files
    for (std::size_t offset = 0;;) {
      // Entries are chained by NextEntryOffset, counted in bytes from the current entry; 0 marks
      // the last one in this batch.
      const auto* entry = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer.data() + offset);
      // FileNameLength is in bytes and the name has no terminator, so it is divided by the
      // character size.
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries.emplace_back(std::move(name), entry->FileAttributes);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

}  // namespace orv::platform
