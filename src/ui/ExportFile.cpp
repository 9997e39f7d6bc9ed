#include "ExportFile.h"

#include "UiText.h"
#include "io/FileSave.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>

namespace veldramor::ui {

std::optional<QString> AskExportFile(Dialogs& dialogs, QWidget* parent, const QString& caption,
                                     const QString& filter, const QStringList& extensions,
                                     const QString& proposed) {
    const std::optional<QString> chosen = dialogs.saveFileName(parent, {caption, filter, proposed});
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    if (extensions.isEmpty() || extensions.contains(QFileInfo(*chosen).suffix().toLower()))
        return chosen;
    return *chosen + QLatin1Char('.') + extensions.first();
}

std::optional<QString> AskCsvFile(Dialogs& dialogs, QWidget* parent) {
    return AskExportFile(dialogs, parent,
                         QCoreApplication::translate("ExportFile", "CSV形式で保存"),
                         QCoreApplication::translate("ExportFile", "CSV ファイル (*.csv)|*.csv"),
                         {QStringLiteral("csv")});
}

bool SaveExportFile(Dialogs& dialogs, QWidget* parent, const QString& path,
                    const QByteArray& content) {
    const int e =
        SaveFile(ToLocalPath(path),
                 std::string_view(content.constData(), static_cast<size_t>(content.size())));
    if (e == 0)
        return true;
    dialogs.error(
        parent, QCoreApplication::translate("ExportFile", "ファイルの保存が失敗しました。 (%1: %2)")
                    .arg(path, QString::fromLocal8Bit(std::strerror(e))));
    return false;
}

} // namespace veldramor::ui
