// Saving what the windows export (tables, battle logs, charts): the user picks a file, the
// content replaces it whole, and a failure shows one message while the old file stays.
#pragma once

#include "Dialogs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QChartView;
class QWidget;

namespace veldramor::ui {

// Asks for a file to save to. filter is in the stored form ("description|pattern|..."); a name
// whose suffix is none of extensions (lower-case, without the dot) gets the first one appended.
std::optional<QString> AskExportFile(Dialogs& dialogs, QWidget* parent, const QString& caption,
                                     const QString& filter, const QStringList& extensions,
                                     const QString& proposed = {});

// Asks for a CSV file to save a table to (".csv" appended when missing).
std::optional<QString> AskCsvFile(Dialogs& dialogs, QWidget* parent);

// Writes content as the whole file; on failure shows one error box with the file and the reason
// and returns false.
bool SaveExportFile(Dialogs& dialogs, QWidget* parent, const QString& path,
                    const QByteArray& content);

// The chart shown in view as an image at its size on the screen: a PNG, or an SVG with title.
QByteArray ChartPng(QChartView* view);
QByteArray ChartSvg(QChartView* view, const QString& title);

// Asks for a file (caption titles the dialog) and saves the chart shown in view as an SVG when
// the name ends in .svg, else as a PNG (".png" appended to a name ending in neither).
bool SaveChartImage(Dialogs& dialogs, QWidget* parent, QChartView* view, const QString& caption,
                    const QString& title, const QString& proposed = {});

} // namespace veldramor::ui
