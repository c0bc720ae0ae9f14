// host_windows.cpp: the host layer for Windows, through the Win32 API, and the program's start.
#include "host.h"
#include "hosts/windows_console.h"
#include "run/quote_printer.h"

#include <windows.h>

#include <shellapi.h>

const char host_line_end[] = "\r\n";

namespace {

// A command line and a path hold at most 32767 UTF-16 units, and each takes at most 4 bytes
// in any code page (GB 18030 is the widest).
constexpr std::size_t longest_text = 32767;

struct windows_host_state {
    HANDLE quote_file;                            // null while no file is open
    BY_HANDLE_FILE_INFORMATION quote_information; // as it was when it was last looked at
    const wchar_t* wide_argument;                 // the argument as it was typed
    HANDLE output;                                // standard output; null where it is missing
    HANDLE error;                                 // standard error; null where it is missing
    bool output_is_console;
    char argument[longest_text * 4 + 1];         // the argument as the core sees it
    wchar_t wide_default_name[longest_text + 1]; // QUOTES.KVT beside the program
    char default_name[longest_text * 4 + 1];     // and as the core sees it
    wchar_t full_name[longest_text + 1];         // the full path of the name last looked at
};
windows_host_state host;

// Hundreds of nanoseconds from 1601-01-01, where the system's clock counts from, to
// 1970-01-01.
constexpr std::int64_t unix_epoch_in_file_time = 116444736000000000;
constexpr std::int64_t file_time_per_hundredth = 100000;

bool write_all(HANDLE handle, const char* bytes, std::size_t count) {
    if (handle == nullptr) {
        return false;
    }
    while (count > 0) {
        DWORD chunk = count < 0x40000000 ? static_cast<DWORD>(count) : 0x40000000;
        DWORD written = 0;
        if (!WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

std::size_t length_of(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// The code page in which the console shows the bytes of standard output; without a console,
// the OEM code page that DOS quotes files and DOS programs are written in.
UINT output_code_page() {
    UINT code_page = GetConsoleOutputCP();
    return code_page != 0 ? code_page : GetOEMCP();
}

// The code page of the names in messages. A console is written its characters whatever its
// own code page (see host_write_output), so there the names are UTF-8, in which every letter
// shows and whose bytes are never read as another code page's; a file or a pipe gets them in
// the output's code page, as a DOS program would have written them.
UINT message_code_page() {
    return host.output_is_console ? CP_UTF8 : output_code_page();
}

// A name as the core sees it and the messages show it: in the messages' code page, a
// character that it cannot hold written as its default character ("?"), never as a look-alike.
bool to_message_text(const wchar_t* wide, char* text, std::size_t size) {
    UINT code_page = message_code_page();
    DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int room = static_cast<int>(size);
    return WideCharToMultiByte(code_page, flags, wide, -1, text, room, nullptr, nullptr) != 0 ||
           WideCharToMultiByte(code_page, 0, wide, -1, text, room, nullptr, nullptr) != 0;
}

bool take_argument(const wchar_t* wide) {
    host.wide_argument = wide;
    return to_message_text(wide, host.argument, sizeof host.argument);
}

// QUOTES.KVT in the folder of vorsande.exe, wherever it was unpacked. Where the program's own
// path cannot be had, the name is empty, which opens nothing.
void find_default_name() {
    constexpr wchar_t file[] = L"QUOTES.KVT";
    constexpr DWORD file_size = sizeof file / sizeof file[0];
    constexpr DWORD size = sizeof host.wide_default_name / sizeof host.wide_default_name[0];
    DWORD length = GetModuleFileNameW(nullptr, host.wide_default_name, size);
    DWORD folder = length < size ? length : 0; // a path cut short is no path
    while (folder > 0 && host.wide_default_name[folder - 1] != L'\\') {
        --folder;
    }
    if (folder + file_size > size) {
        folder = 0;
    }
    for (DWORD index = 0; index < file_size && folder > 0; ++index) {
        host.wide_default_name[folder + index] = file[index];
    }
    if (folder == 0) {
        host.wide_default_name[0] = L'\0';
    }
    if (!to_message_text(host.wide_default_name, host.default_name, sizeof host.default_name)) {
        host.default_name[0] = '\0';
    }
}

// Each name is opened by its wide form, which may hold letters that no code page of the
// console holds.
const wchar_t* wide_name_of(const char* name) {
    if (name == host.argument) {
        return host.wide_argument;
    }
    return name == host.default_name ? host.wide_default_name : nullptr;
}

bool begins_with(const wchar_t* text, const wchar_t* start) {
    for (; *start != L'\0'; ++text, ++start) {
        if (*text != *start) {
            return false;
        }
    }
    return true;
}

// Whether a path in the device namespace, after \\.\ or \\?\, is a file's on a drive (X:\...)
// or on a share (UNC\...). A drive alone (\\.\C:) is its volume, which is a device.
bool is_path_on_a_disk(const wchar_t* path) {
    bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    return (letter && path[1] == L':' && path[2] == L'\\') || begins_with(path, L"UNC\\");
}

// Whether the name reaches a device or a pipe, whose opening can have effects of its own (a
// pipe's server is connected, a serial line raises its control lines). The system gives the
// names of devices (NUL, CON, COM1, and on older systems C:\any\nul) the full path \\.\NAME,
// and the device namespace, \\.\ or \\?\, holds the pipes and the volumes too; there only a
// path on a drive or a share is a file's.
bool names_a_device(const wchar_t* wide) {
    DWORD size = sizeof host.full_name / sizeof host.full_name[0];
    DWORD length = GetFullPathNameW(wide, size, host.full_name, nullptr);
    if (length == 0 || length >= size) {
        return true;
    }
    bool device_namespace =
        begins_with(host.full_name, L"\\\\.\\") || begins_with(host.full_name, L"\\\\?\\");
    return device_namespace && !is_path_on_a_disk(host.full_name + 4);
}

// Only a file on a disk is a quotes file: what opens despite names_a_device as a character
// or pipe handle is closed again, and a directory does not open without backup semantics.
bool is_regular_file(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other) {
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// Signed, since a clock set before 1970 reads less than the epoch, and rounded down, not
// toward zero: 1969-12-31 23:59:59.995 is hundredth -1, as on Linux. A file time fits in 63
// bits up to the year 30828.
std::int64_t hundredths_since_1970() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    auto file_time =
        static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    std::int64_t since_1970 = file_time - unix_epoch_in_file_time;
    std::int64_t hundredths = since_1970 / file_time_per_hundredth;
    return since_1970 % file_time_per_hundredth < 0 ? hundredths - 1 : hundredths;
}

bool write_console_text(const wchar_t* text, std::size_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(host.output, text, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return false;
        }
        text += written;
        count -= written;
    }
    return true;
}

// A handle that the process was not given, or was given closed, is missing: it is never
// written, even where a file that the program opens later gets the same value.
HANDLE standard_handle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return nullptr;
    }
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR ? handle
                                                                                  : nullptr;
}

// The core ends what it writes with a line end, so no character is left cut at the end of a
// run; were one left, its bytes go out as they stand, and a failure to write them fails the
// run as any failed write does.
int finish_output(int status) {
    console_output left = cut_character_left();
    if (left.byte_count == 0 || write_all(host.output, left.bytes, left.byte_count) ||
        status != exit_printed) {
        return status;
    }
    host_write_diagnostic("vorsande: error writing standard output");
    return exit_failed;
}

} // namespace

const char* host_default_quotes_file() {
    find_default_name();
    return host.default_name;
}

// A name reaches the message in the messages' code page (see message_code_page), which may
// be one of two bytes a character, such as Japanese Shift-JIS.
bool host_opens_double_byte_character(char byte) {
    UINT code_page = message_code_page();
    return code_page != CP_UTF8 && IsDBCSLeadByteEx(code_page, static_cast<BYTE>(byte)) != 0;
}

bool host_names_are_upper_case() {
    return false;
}

bool host_open_quote_file(const char* name) {
    const wchar_t* wide = wide_name_of(name);
    if (wide == nullptr || names_a_device(wide)) {
        return false;
    }
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    host.quote_file = file;
    if (!is_regular_file(file, host.quote_information)) {
        host_close_quote_file();
        return false;
    }
    return true;
}

std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count) {
    DWORD got = 0;
    if (!ReadFile(host.quote_file, into, static_cast<DWORD>(count), &got, nullptr)) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool host_seek_quote_file(file_offset offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(host.quote_file, at, nullptr, FILE_BEGIN) != 0;
}

// Written to or truncated since it was last looked at, the file has a new size or a new time
// of its last write. Information that cannot be read is a change, and the last read stays.
bool host_quote_file_unchanged() {
    BY_HANDLE_FILE_INFORMATION now{};
    if (GetFileInformationByHandle(host.quote_file, &now) == 0) {
        return false;
    }
    const BY_HANDLE_FILE_INFORMATION& last = host.quote_information;
    bool unchanged = same_file(now, last) && now.nFileSizeHigh == last.nFileSizeHigh &&
                     now.nFileSizeLow == last.nFileSizeLow &&
                     now.ftLastWriteTime.dwHighDateTime == last.ftLastWriteTime.dwHighDateTime &&
                     now.ftLastWriteTime.dwLowDateTime == last.ftLastWriteTime.dwLowDateTime;
    host.quote_information = now;
    return unchanged;
}

file_offset host_quote_file_size() {
    const BY_HANDLE_FILE_INFORMATION& last = host.quote_information;
    return file_offset{last.nFileSizeHigh} << 32 | last.nFileSizeLow;
}

bool host_close_quote_file() {
    bool closed = CloseHandle(host.quote_file) != 0;
    host.quote_file = nullptr;
    return closed;
}

// A file or a pipe gets the bytes as they are. A console gets well-formed UTF-8 as the
// characters that it encodes, and any other bytes as they are, which it shows in its output
// code page (a DOS quotes file, say): hosts/windows_console.h.
bool host_write_output(const char* bytes, std::size_t count) {
    if (!host.output_is_console) {
        return write_all(host.output, bytes, count);
    }
    begin_console_output(bytes, count);
    console_output next{};
    while (next_console_output(next)) {
        bool written = next.units != nullptr ? write_console_text(next.units, next.unit_count)
                                             : write_all(host.output, next.bytes, next.byte_count);
        if (!written) {
            return false;
        }
    }
    return true;
}

bool host_output_is_quote_file() {
    BY_HANDLE_FILE_INFORMATION written{};
    return host.output != nullptr && GetFileType(host.output) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(host.output, &written) != 0 &&
           same_file(written, host.quote_information);
}

void host_write_diagnostic(const char* text) {
    write_all(host.error, text, length_of(text));
    write_all(host.error, host_line_end, sizeof host_line_end - 1);
}

// The system's clock is always read: GetSystemTimeAsFileTime cannot fail. The conversion
// keeps the reading modulo 2^32, so that hundredth -1 is 4294967295.
bool host_clock(std::uint32_t& hundredths) {
    hundredths = static_cast<std::uint32_t>(hundredths_since_1970());
    return true;
}

std::uint16_t host_process_id() {
    return static_cast<std::uint16_t>(GetCurrentProcessId());
}

// The program starts here, without the C runtime's start-up code: the command line is split
// by the system's own rules, and nothing expands wildcards in it. No constructor of a
// program-wide variable runs, as on DOS: each must be constant-initialized.
extern "C" [[noreturn]] void windows_start() {
    host.output = standard_handle(STD_OUTPUT_HANDLE);
    host.error = standard_handle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    host.output_is_console = host.output != nullptr && GetConsoleMode(host.output, &mode) != 0;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr || (count > 1 && !take_argument(words[1]))) {
        host_write_diagnostic("vorsande: cannot read the command line");
        ExitProcess(exit_failed);
    }
    char program_name[] = "VORSANDE";
    char* arguments[] = {program_name, count > 1 ? host.argument : nullptr, nullptr};
    int status = run_quote_printer(count > 1 ? 2 : 1, arguments);
    ExitProcess(static_cast<UINT>(finish_output(status)));
}
