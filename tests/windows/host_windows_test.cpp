// host_windows_test.cpp: the Windows host's guard against a quotes file that changes under a
// run, tried through the host itself under Wine. The host starts this program as it starts
// vorsande.exe, and this test stands in for the run: it opens the file named by its argument,
// changes it through a handle of its own, and says on standard output, a line for each
// check, whether the host saw what it should. Its status is 0 when every check passed, 2 when
// one failed, and 1 when the host refused the name, which it says too.
#include "host.h"
#include "run/quote_printer.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

namespace {

void say(const char* text, const char* more = "") {
    host_write_output(text, std::strlen(text));
    host_write_output(more, std::strlen(more));
    host_write_output(host_line_end, std::strlen(host_line_end));
}

// After the change that the check names, or none: whether the host sees a change since it
// last looked, and then gives the file's size as it is now.
bool check(const char* name, bool changed, file_offset size) {
    bool unchanged = host_quote_file_unchanged();
    bool passed = unchanged != changed && host_quote_file_size() == size;
    say(passed ? "passed: " : "FAILED: ", name);
    return passed;
}

file_offset size_of(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) != 0 ? static_cast<file_offset>(size.QuadPart) : 0;
}

// Another program's handle on the file, which shares it as editors and loggers do.
HANDLE open_to_change(const wchar_t* name, DWORD access) {
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool write_bytes(HANDLE file, const char* bytes) {
    DWORD written = 0;
    auto count = static_cast<DWORD>(std::strlen(bytes));
    return WriteFile(file, bytes, count, &written, nullptr) != 0 && written == count;
}

// Appended to, the file has a new size.
file_offset append(const wchar_t* name) {
    HANDLE file = open_to_change(name, FILE_APPEND_DATA);
    write_bytes(file, "appended\r\n");
    file_offset size = size_of(file);
    CloseHandle(file);
    return size;
}

// Rewritten from its start in as many bytes, the file keeps its size, and only its time of
// last write shows the change: set an hour on, so that no clock is too coarse to show it.
file_offset rewrite_with_a_new_time(const wchar_t* name) {
    HANDLE file = open_to_change(name, GENERIC_READ | GENERIC_WRITE);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    write_bytes(file, "REWRITTEN\r\n");
    ULARGE_INTEGER time{};
    time.LowPart = written.dwLowDateTime;
    time.HighPart = written.dwHighDateTime;
    time.QuadPart += 36000000000;
    written.dwLowDateTime = time.LowPart;
    written.dwHighDateTime = time.HighPart;
    SetFileTime(file, nullptr, nullptr, &written);
    file_offset size = size_of(file);
    CloseHandle(file);
    return size;
}

file_offset size_now(const wchar_t* name) {
    HANDLE file = open_to_change(name, GENERIC_READ);
    file_offset size = size_of(file);
    CloseHandle(file);
    return size;
}

file_offset truncate_to_half(const wchar_t* name) {
    HANDLE file = open_to_change(name, GENERIC_WRITE);
    LARGE_INTEGER half{};
    half.QuadPart = static_cast<LONGLONG>(size_of(file) / 2);
    SetFilePointerEx(file, half, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    file_offset size = size_of(file);
    CloseHandle(file);
    return size;
}

} // namespace

// The host's start calls this with the argument, which is the name that the host opens.
int run_quote_printer(int argument_count, char** arguments) {
    if (argument_count < 2 || !host_open_quote_file(arguments[1])) {
        say("refused");
        return 1;
    }
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    const wchar_t* name = words[1];
    file_offset size = size_now(name);
    bool passed = check("nothing changed since the opening", false, size);
    size = append(name);
    passed = check("an append", true, size) && passed;
    passed = check("nothing changed since", false, size) && passed;
    size = rewrite_with_a_new_time(name);
    passed = check("a rewrite of the same size with a new time", true, size) && passed;
    size = truncate_to_half(name);
    passed = check("a truncation", true, size) && passed;
    passed = check("nothing changed at last", false, size) && passed;
    host_close_quote_file();
    return passed ? 0 : 2;
}
