// Another Windows program beside tul.exe, doing to the clipboard and to a file what a spreadsheet
// program does, so that the tests see tul.exe from the Windows side:
//
//   other_program clear                    empties the clipboard
//   other_program text OUT                 the clipboard's CF_UNICODETEXT, written to OUT in UTF-8
//   other_program html OUT                 the clipboard's "HTML Format", its bytes written to OUT;
//                                          either waits up to five seconds for its format to come
//   other_program hold FILE READY RELEASE  opens FILE with no sharing at all, as a spreadsheet holds
//                                          a CSV file it has open; then makes the file READY and
//                                          keeps FILE until a file RELEASE appears (at most five
//                                          minutes), and lets it go
//
// Ends with 0, or 1 and a line on the standard error saying what failed; Windows' own error code
// with it. Plain Win32, no toolkit: what it reads is what any program on Windows reads.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

int Failed(const char* what)
{
    std::fprintf(stderr, "other_program: %s (Windows error %lu)\n", what, ::GetLastError());
    return 1;
}

bool WriteWhole(const wchar_t* path, const void* data, DWORD size)
{
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool wrote = ::WriteFile(file, data, size, &written, nullptr) && written == size;
    return ::CloseHandle(file) && wrote;
}

// The clipboard, which the program that has it open holds for a moment: a few tries.
bool OpenClipboardSoon()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::OpenClipboard(nullptr))
            return true;
        ::Sleep(20);
    }
    return false;
}

// The formats on the clipboard by name, to say what there was instead.
void ListFormats()
{
    std::fprintf(stderr, "other_program: on the clipboard:");
    for (UINT format = ::EnumClipboardFormats(0); format != 0; format = ::EnumClipboardFormats(format)) {
        char name[256] = {};
        if (::GetClipboardFormatNameA(format, name, sizeof name) > 0)
            std::fprintf(stderr, " \"%s\"", name);
        else
            std::fprintf(stderr, " %u", format);
    }
    std::fprintf(stderr, "\n");
}

int ClearClipboard()
{
    if (!OpenClipboardSoon())
        return Failed("the clipboard cannot be opened");
    const bool emptied = ::EmptyClipboard() != 0;
    ::CloseClipboard();
    return emptied ? 0 : Failed("the clipboard cannot be emptied");
}

int ReadClipboard(bool html, const wchar_t* out)
{
    const UINT format = html ? ::RegisterClipboardFormatW(L"HTML Format") : CF_UNICODETEXT;
    if (format == 0)
        return Failed("no clipboard format \"HTML Format\"");
    // The program that copies may take a moment over the key press that has it copy.
    for (int waited = 0; waited < 250 && !::IsClipboardFormatAvailable(format); ++waited)
        ::Sleep(20);
    if (!OpenClipboardSoon())
        return Failed("the clipboard cannot be opened");
    const HANDLE data = ::GetClipboardData(format);
    if (data == nullptr) {
        const int status = Failed(html ? "no \"HTML Format\" on the clipboard" : "no CF_UNICODETEXT on the clipboard");
        ListFormats();
        ::CloseClipboard();
        return status;
    }
    const SIZE_T size = ::GlobalSize(data);
    const void* locked = ::GlobalLock(data);
    if (locked == nullptr) {
        ::CloseClipboard();
        return Failed("the clipboard's data cannot be locked");
    }
    std::string bytes;
    if (html) {
        // CF_HTML is UTF-8 text, its end a NUL or the block's.
        const char* text = static_cast<const char*>(locked);
        bytes.assign(text, strnlen(text, size));
    } else {
        const wchar_t* text = static_cast<const wchar_t*>(locked);
        const int length = static_cast<int>(wcsnlen(text, size / sizeof(wchar_t)));
        const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
        bytes.resize(static_cast<std::size_t>(needed));
        ::WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), needed, nullptr, nullptr);
    }
    ::GlobalUnlock(data);
    ::CloseClipboard();
    if (!WriteWhole(out, bytes.data(), static_cast<DWORD>(bytes.size())))
        return Failed("the clipboard's text cannot be written out");
    return 0;
}

int Hold(const wchar_t* path, const wchar_t* ready, const wchar_t* release)
{
    // No FILE_SHARE_* at all: while this handle is open, no other program can open the file.
    const HANDLE held =
        ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return Failed("the file to hold cannot be opened");
    if (!WriteWhole(ready, "held\n", 5)) {
        ::CloseHandle(held);
        return Failed("the file that says the file is held cannot be made");
    }
    for (int waited = 0; waited < 300 * 50; ++waited) {
        if (::GetFileAttributesW(release) != INVALID_FILE_ATTRIBUTES)
            break;
        ::Sleep(20);
    }
    ::CloseHandle(held);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"clear") == 0)
        return ClearClipboard();
    if (argc == 3 && std::wcscmp(argv[1], L"text") == 0)
        return ReadClipboard(false, argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"html") == 0)
        return ReadClipboard(true, argv[2]);
    if (argc == 5 && std::wcscmp(argv[1], L"hold") == 0)
        return Hold(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: other_program clear | text OUT | html OUT | hold FILE READY RELEASE\n");
    return 2;
}
