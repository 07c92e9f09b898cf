// SPDX-License-Identifier: MIT
// Linked into every Windows program (cmake/windows.cmake). The manifest makes
// the program's narrow strings UTF-8, but a console shows what is written to
// it in its own output code page (the OEM one: 936 on a Chinese Windows, 437
// on an English one), which the manifest leaves alone. So while the program
// runs its console shows UTF-8, and it gets its code page back when the
// program ends. A program without a console (the window programs, output
// into a file or a pipe) has nothing to switch.
#include <windows.h>

namespace {

class ConsoleUtf8
{
public:
    ConsoleUtf8()
        : m_before(::GetConsoleOutputCP()) // 0 without a console
    {
        if (m_before != 0 && m_before != CP_UTF8)
            ::SetConsoleOutputCP(CP_UTF8);
    }
    ~ConsoleUtf8()
    {
        if (m_before != 0 && m_before != CP_UTF8)
            ::SetConsoleOutputCP(m_before);
    }
    ConsoleUtf8(const ConsoleUtf8 &) = delete;
    ConsoleUtf8 &operator=(const ConsoleUtf8 &) = delete;

private:
    UINT m_before;
};

const ConsoleUtf8 console;

} // namespace
