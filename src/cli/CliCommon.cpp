#include "CliCommon.h"

#include <cerrno>
#include <iostream>
#include <unistd.h>

namespace veldramor::cli {

std::string SjisToUtf8(std::string_view sjis) {
    return ConvertCharset(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD");
}

std::string Utf8ToSjis(std::string_view utf8) {
    return ConvertCharset(utf8, "CP932", "UTF-8", "?");
}

std::string TextOut::Log(std::string_view sjis) const {
    return sjis_ ? std::string(sjis) : SjisToUtf8(sjis);
}

std::string TextOut::Sys(std::string_view utf8) const {
    return sjis_ ? Utf8ToSjis(utf8) : std::string(utf8);
}

void TextOut::Row(const std::vector<std::string>& cells) const {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += '\t';
        }
        line += cells[i];
    }
    line += '\n';
    os_ << line;
}

namespace {

// Shows the progress of a log run on stderr while it is a terminal; wipes it at the end.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err), shown_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() {
        if (value_ >= 0) {
            err_ << "\r" << std::string(12, ' ') << "\r" << std::flush;
        }
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    LogRunHooks Hooks() {
        LogRunHooks hooks;
        if (shown_) {
            hooks.progress = [this](int value) {
                if (value != value_) {
                    value_ = value;
                    err_ << "\r" << value << "/1000" << std::flush;
                }
            };
        }
        return hooks;
    }

private:
    std::ostream& err_;
    bool shown_;
    int value_ = -1;
};

std::optional<InputFormat> inputFormat;
ImportOptions importOptions;

void LogFailed(const TSession& session, const std::string& why, std::ostream& err) {
    if (session.LastInputFormat() == InputFormat::Log) {
        err << "veldramor-cli: cannot read the forum log: " << why << "\n";
    } else {
        err << "veldramor-cli: cannot import the " << InputFormatName(session.LastInputFormat())
            << " file " << why << "\n";
    }
}

} // namespace

void SetInputFormatOverride(std::optional<InputFormat> format) {
    inputFormat = format;
}

void SetImportOptions(const ImportOptions& options) {
    importOptions = options;
}

bool LoadInput(const std::string& file, TSession& session, std::ostream& err) {
    std::string why;
    OpenResult result;
    {
        ProgressLine progress(err);
        session.SetInputFormat(inputFormat);
        session.SetImportOptions(importOptions);
        result = session.Open(file, progress.Hooks(), &why);
    }
    if (result.Ok) {
        return true;
    }
    if (result.Kind == InputKind::ParamFile) {
        err << "戦闘パラメータ読み出しが失敗しました。 (" << why << ")\n";
    } else {
        LogFailed(session, why, err);
    }
    return false;
}

bool LoadLog(const std::string& file, TSession& session, std::ostream& err) {
    std::string why;
    LogRunResult result = LogRunResult::Failed;
    {
        ProgressLine progress(err);
        session.SetInputFormat(inputFormat);
        session.SetImportOptions(importOptions);
        result = session.RunLog(file, progress.Hooks(), &why);
    }
    if (result != LogRunResult::Completed) {
        LogFailed(session, why, err);
        return false;
    }
    return true;
}

} // namespace veldramor::cli
