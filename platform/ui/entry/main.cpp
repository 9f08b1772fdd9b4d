// The program's entry point: checks for a display, makes the application of
// the toolkit and the window layer ready, then runs the program's WinMain with
// its command line (CP932, the program's name left out), as the platform does.
#include "ui_internal.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool has(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
}

// The arguments after the program's name, as one line; an argument with a
// space is quoted.
std::string command_line(int argc, char** argv) {
    QString line;
    for (int i = 1; i < argc; ++i) {
        QString arg = QString::fromLocal8Bit(argv[i]);
        if (!line.isEmpty()) {
            line += QLatin1Char(' ');
        }
        line += arg.contains(QLatin1Char(' ')) ? QLatin1Char('"') + arg + QLatin1Char('"') : arg;
    }
    return orvik_ui::to_ansi(line);
}

}  // namespace

int main(int argc, char** argv) {
    if (!has("DISPLAY") && !has("WAYLAND_DISPLAY") && !has("QT_QPA_PLATFORM")) {
        fprintf(stderr,
                "%s: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); run it on a desktop, "
                "or under a virtual display: xvfb-run scripts/run.sh\n",
                argc > 0 && argv[0] != nullptr ? argv[0] : "Orvik");
        return 2;
    }
    QApplication qt(argc, argv);
    // The desktop's language for the toolkit's own dialogs, as the system's
    // dialogs follow the system's on the platform.
    orvik_ui::install_toolkit_translations(QLocale::system());
    orvik_ui::startup();
    std::string line = command_line(argc, argv);
    return WinMain(GetModuleHandleW(nullptr), nullptr, &line[0], SW_SHOWDEFAULT);
}
