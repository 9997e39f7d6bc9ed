// The file named on the command line (`veldramor FILE`, as the desktop entry starts the program
// for a file opened from the file manager): opened once the main window is up, exactly as if it
// had been dropped on the window. Anything else on the command line is refused with a message
// box instead of being ignored.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace veldramor::ui {

class Dialogs;
class MainWindow;

struct StartupRequest {
    // The file to open; empty when there is none.
    QString file;
    // The message to show instead; empty when the command line is fine.
    QString error;
};

// Reads the arguments after the program name (Qt's own options already taken out by
// QApplication). "--" ends the options, so a file name may start with "-"; at most one file name.
// Checks that the file can be read, so that a mistyped name is reported at once.
StartupRequest StartupFileFromArguments(const QStringList& arguments);

// Hands the request to the window: the error through the window's dialogs, the file through
// dropFile (the unsaved prompt, the groups emptied, ".wrp" exactly → parameter file).
void OpenStartupFile(MainWindow& window, Dialogs& dialogs, const StartupRequest& request);

namespace texts {
inline QString StartupTooManyFiles() {
    return QCoreApplication::translate("StartupFile", "開くファイルは1つだけ指定して下さい。");
}
inline QString StartupUnknownOption(const QString& option) {
    return QCoreApplication::translate("StartupFile", "%1 というオプションはありません。")
        .arg(option);
}
inline QString StartupFileMissing(const QString& path) {
    return QCoreApplication::translate("StartupFile", "%1 が見つかりません。").arg(path);
}
inline QString StartupFileUnreadable(const QString& path) {
    return QCoreApplication::translate("StartupFile", "%1 を読み込めません。").arg(path);
}
} // namespace texts

} // namespace veldramor::ui
