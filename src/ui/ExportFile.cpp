/*
 * Shared export helpers. AskExportFile wraps the save dialog and fixes the suffix, SaveExportFile
 * writes the bytes through SaveFile and reports a failure in one error box, and ChartPng and
 * ChartSvg render a chart view into memory. SaveChartImage chains them: it asks for a file, picks
 * the format from the suffix, renders the chart and saves it.
 */
#include "ExportFile.h"

#include "UiText.h"
#include "io/FileSave.h"

#include <QBuffer>
#include <QChartView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

namespace veldramor::ui {

std::optional<QString> AskExportFile(Dialogs& dialogs, QWidget* parent, const QString& caption,
                                     const QString& filter, const QStringList& extensions,
                                     const QString& proposed) {
    const std::optional<QString> chosen = dialogs.saveFileName(parent, {caption, filter, proposed});
    // A cancelled dialog and an empty name both mean no file.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // The suffix is lower-cased before the check, so "Chart.PNG" is kept as it is; an empty
    // extension list accepts any name.
    if (extensions.isEmpty() || extensions.contains(QFileInfo(*chosen).suffix().toLower()))
        return chosen;
    // With {"csv"}, "report" becomes "report.csv" and "report.txt" becomes "report.txt.csv".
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
    // SaveFile takes the local form of the path; a nonzero result is an error code that
    // SaveErrorText turns into the reason shown.
    const std::string target = ToLocalPath(path);
    const int e = SaveFile(
        target, std::string_view(content.constData(), static_cast<size_t>(content.size())));
    if (e == 0)
        return true;
    dialogs.error(
        parent, QCoreApplication::translate("ExportFile", "ファイルの保存が失敗しました。 (%1: %2)")
                    .arg(path, QString::fromLocal8Bit(SaveErrorText(target, e).c_str())));
    return false;
}

QByteArray ChartPng(QChartView* view) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // grab() takes the view as it is on screen, so the PNG has the view's current pixel size.
    view->grab().save(&buffer, "PNG");
    return bytes;
}

QByteArray ChartSvg(QChartView* view, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(view->size());
    // A view box equal to the size keeps one SVG unit per widget pixel.
    svg.setViewBox(QRect(QPoint(0, 0), view->size()));
    svg.setTitle(title);
    QPainter painter(&svg);
    view->render(&painter);
    // Ending the painter finishes writing the SVG into the buffer before the bytes are returned.
    painter.end();
    return bytes;
}

bool SaveChartImage(Dialogs& dialogs, QWidget* parent, QChartView* view, const QString& caption,
                    const QString& title, const QString& proposed) {
    const std::optional<QString> path = AskExportFile(
        dialogs, parent, caption,
        QCoreApplication::translate("ExportFile", "PNG 画像 (*.png)|*.png|SVG 画像 (*.svg)|*.svg"),
        {QStringLiteral("png"), QStringLiteral("svg")}, proposed);
    if (!path)
        return false;
    // The format follows the final name; AskExportFile has already appended .png to any name
    // ending in neither png nor svg.
    const bool svg =
        QFileInfo(*path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    return SaveExportFile(dialogs, parent, *path, svg ? ChartSvg(view, title) : ChartPng(view));
}

} // namespace veldramor::ui
