// The main window's question for the columns of a CSV file whose names do not tell their roles.
#include "CsvColumnsDialog.h"
#include "Language.h"
#include "MainWindow.h"
#include "settings/CsvColumnMemory.h"

#include <QFileInfo>

namespace veldramor::ui {

namespace {

// The number of rows handed to GuessCsvColumns; the Preview rows it returns become the sample
// table in the dialog.
constexpr size_t kPreviewRows = 5;

// Builds the memory with one name per role, in role order from 0 to kCsvRoleCount - 1, so that
// stored choices are matched to roles by name.
CsvColumnMemory ColumnMemory() {
    std::vector<std::string_view> names;
    for (int role = 0; role < kCsvRoleCount; ++role)
        names.push_back(CsvRoleName(role));
    return CsvColumnMemory(std::move(names));
}

QStringList ToQStrings(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& text : texts)
        out << QString::fromStdString(text);
    return out;
}

} // namespace

// Returns false only when the user cancels the dialog. Every other way out returns true, and
// columns stays empty unless a choice was made.
bool MainWindow::askCsvColumns(const QString& path, std::optional<std::string>& columns) {
    columns.reset();
    // No question during a run, or when the import options already name the columns.
    if (running_ || !session_.ImportOptionsSet().CsvColumns.empty())
        return true;
    const std::string local = ToLocalPath(path);
    const std::optional<InputFormat> set = session_.InputFormatSet();
    InputFormat format = InputFormat::Log;
    try {
        format = set.value_or(DetectInputFormat(local));
    } catch (const ImportError&) {
        return true; // the run reports the file
    }
    // A CSV file whose names give no roles is not known as one by its content; its name tells.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool csvName = suffix == QLatin1String("csv") || suffix == QLatin1String("tsv");
    // Asks for a file read as CSV, and also for a file detected as a log with no forced format
    // whose suffix is csv or tsv in any case, such as "DATA.TSV".
    if (format != InputFormat::Csv && !(format == InputFormat::Log && !set && csvName))
        return true;
    CsvColumnGuess guess;
    try {
        guess = GuessCsvColumns(local, kPreviewRows);
    } catch (const ImportError&) {
        return true;
    }
    // A certain guess, or a header of fewer than two columns, leaves nothing to choose.
    if (guess.Certain || guess.Header.size() < 2)
        return true;

    const CsvColumnMemory memory = ColumnMemory();
    CsvColumnsRequest request;
    request.fileName = QFileInfo(path).fileName();
    request.header = ToQStrings(guess.Header);
    request.roles = guess.Roles;
    if (!options_.settingsFile.empty()) {
        // Roles stored earlier for this same header replace the guessed ones.
        if (auto kept = memory.Read(ProfileDocument::Load(options_.settingsFile), guess.Header))
            request.roles = *kept;
    }
    for (const auto& row : guess.Preview)
        request.preview << ToQStrings(row);
    const std::optional<std::vector<int>> chosen = dialogs_.chooseCsvColumns(this, request);
    if (!chosen)
        return false;
    if (!options_.settingsFile.empty()) {
        // The choice is stored before it is applied; a failed write is reported but does not stop
        // the override.
        memory.Write(ProfileFile(options_.settingsFile), guess.Header, *chosen,
                     [this](const std::string& message) {
                         dialogs_.error(this, SettingsErrorText(message));
                     });
    }
    columns = CsvColumnsOverride(guess.Header, *chosen);
    return true;
}

} // namespace veldramor::ui
