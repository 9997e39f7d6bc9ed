#include "StartupFile.h"

#include "Dialogs.h"
#include "MainWindow.h"

#include <QFile>
#include <QFileInfo>

namespace veldramor::ui {

StartupRequest StartupFileFromArguments(const QStringList& arguments) {
    QStringList files;
    bool optionsEnded = false;
    for (const QString& a : arguments) {
        if (!optionsEnded && a == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            return {QString(), texts::StartupUnknownOption(a)};
        } else {
            files.append(a);
        }
    }
    if (files.size() > 1)
        return {QString(), texts::StartupTooManyFiles()};
    if (files.isEmpty())
        return {};
    const QString path = files.first();
    const QFileInfo info(path);
    if (!info.exists())
        return {QString(), texts::StartupFileMissing(path)};
    // Reading is what the log run and the parameter load do; a folder or a file without read
    // permission fails here rather than silently later.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {QString(), texts::StartupFileUnreadable(path)};
    return {info.absoluteFilePath(), QString()};
}

void OpenStartupFile(MainWindow& window, Dialogs& dialogs, const StartupRequest& request) {
    if (!request.error.isEmpty())
        dialogs.error(&window, request.error);
    else if (!request.file.isEmpty())
        window.dropFile(request.file);
}

} // namespace veldramor::ui
