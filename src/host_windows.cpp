// host_windows.cpp: the host layer for Windows, through the Win32 API, and the program's start.
#include "host.h"
#include "quote_printer.h"

#include <windows.h>

#include <shellapi.h>

const char host_line_end[] = "\r\n";

namespace {

struct windows_host_state {
    HANDLE quote_file;                            // null while no file is open
    BY_HANDLE_FILE_INFORMATION quote_information; // as it was when it was last looked at
    const wchar_t* wide_argument;                 // the argument as it was typed
};
windows_host_state host;

// A command line holds at most 32767 UTF-16 units, and each takes at most 4 bytes in any code
// page (GB 18030 is the widest).
constexpr std::size_t longest_command_line = 32767;
char argument[longest_command_line * 4 + 1];
wchar_t wide_name[longest_command_line + 1];
wchar_t full_name[longest_command_line + 1];

// Hundreds of nanoseconds from 1601-01-01, where the system's clock counts from, to
// 1970-01-01.
constexpr std::int64_t unix_epoch_in_file_time = 116444736000000000;
constexpr std::int64_t file_time_per_hundredth = 100000;

bool write_all(HANDLE handle, const char* bytes, std::size_t count) {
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

// The argument as the core sees it and the messages show it: in the output's code page, a
// character that it cannot hold written as its default character ("?"), never as a look-alike.
bool take_argument(const wchar_t* wide) {
    UINT code_page = output_code_page();
    DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int size = static_cast<int>(sizeof argument);
    if (WideCharToMultiByte(code_page, flags, wide, -1, argument, size, nullptr, nullptr) == 0 &&
        WideCharToMultiByte(code_page, 0, wide, -1, argument, size, nullptr, nullptr) == 0) {
        return false;
    }
    host.wide_argument = wide;
    return true;
}

// The argument is opened by the wide name that was typed, which may hold letters that no code
// page of the console holds; the default name is plain ASCII.
const wchar_t* wide_name_of(const char* name) {
    if (name == argument) {
        return host.wide_argument;
    }
    int size = static_cast<int>(sizeof wide_name / sizeof wide_name[0]);
    return MultiByteToWideChar(CP_ACP, 0, name, -1, wide_name, size) != 0 ? wide_name : nullptr;
}

bool begins_with(const wchar_t* text, const wchar_t* start) {
    for (; *start != L'\0'; ++text, ++start) {
        if (*text != *start) {
            return false;
        }
    }
    return true;
}

// Whether the name reaches a device or a pipe, whose opening can have effects of its own (a
// pipe's server is connected, a serial line raises its control lines). The system gives the
// names of devices (NUL, CON, COM1, and on older systems C:\any\nul) the full path \\.\NAME,
// and the device namespace \\.\ holds the pipes too; after \\?\ only a drive or UNC\ is
// a file's path.
bool names_a_device(const wchar_t* wide) {
    DWORD size = sizeof full_name / sizeof full_name[0];
    DWORD length = GetFullPathNameW(wide, size, full_name, nullptr);
    if (length == 0 || length >= size) {
        return true;
    }
    if (begins_with(full_name, L"\\\\.\\")) {
        return true;
    }
    const wchar_t* path = full_name + 4;
    return begins_with(full_name, L"\\\\?\\") && !begins_with(path, L"UNC\\") &&
           !(path[0] != L'\0' && path[1] == L':');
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

} // namespace

// The argument reaches the message in the console's code page (see take_argument), which may
// be one of two bytes a character, such as Japanese Shift-JIS.
bool host_opens_double_byte_character(char byte) {
    return IsDBCSLeadByteEx(output_code_page(), static_cast<BYTE>(byte)) != 0;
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

bool host_close_quote_file() {
    bool closed = CloseHandle(host.quote_file) != 0;
    host.quote_file = nullptr;
    return closed;
}

// The bytes go out as they are: a console shows them in its output code page.
bool host_write_output(const char* bytes, std::size_t count) {
    return write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count);
}

bool host_output_is_quote_file() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION written{};
    return GetFileType(output) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(output, &written) != 0 &&
           same_file(written, host.quote_information);
}

void host_write_diagnostic(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    write_all(error, text, length_of(text));
    write_all(error, host_line_end, sizeof host_line_end - 1);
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
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr || (count > 1 && !take_argument(words[1]))) {
        host_write_diagnostic("vorsande: cannot read the command line");
        ExitProcess(exit_failed);
    }
    char program_name[] = "VORSANDE";
    char* arguments[] = {program_name, count > 1 ? argument : nullptr, nullptr};
    ExitProcess(static_cast<UINT>(run_quote_printer(count > 1 ? 2 : 1, arguments)));
}
