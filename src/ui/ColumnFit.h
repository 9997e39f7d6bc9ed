// The first look of a table: a column whose width the settings file does not give is widened to
// its contents (the whole member ID, the widest handle up to a limit) each time rows arrive, as
// long as its width is still the one the program gave it. A width from the settings file, or one
// the user has dragged, is left alone; only under translated captions (the English windows) a
// stored width is widened, once, to its caption and contents when it is narrower.
#pragma once

#include "settings/Profile.h"

#include <QObject>

#include <initializer_list>
#include <string>
#include <vector>

namespace veldramor::ui {

class ReportTable;

// For each of count columns: true when the settings give a width under keyWord followed by the
// column number (a whole number; anything else reads as the default and so counts as unset).
std::vector<bool> StoredColumnWidths(const ProfileDocument& settings, const std::string& section,
                                     const std::string& keyWord, int count);

// Fits the columns of the table that the settings do not size under keyWord in any of the
// sections; the fitter belongs to the table.
void FitColumnsNotStored(ReportTable* table, const ProfileDocument& settings,
                         std::initializer_list<const char*> sections, const std::string& keyWord);

class ColumnAutoFit : public QObject {
    Q_OBJECT
public:
    // Watches the table (and is owned by it). stored: the columns the settings file sizes.
    ColumnAutoFit(ReportTable* table, std::vector<bool> stored);

    // The widest a fitted column becomes: 16 full-width characters of the table's font.
    int maxWidth() const;
    // Fits every column that is still the program's to size; runs by itself after rows arrive.
    void fitNow();

private:
    void scheduleFit();

    ReportTable* table_;
    std::vector<bool> fixed_;
    std::vector<int> minimum_; // the design widths, which a fit never goes below
    std::vector<int> given_;   // the width each column had from the program
    std::vector<bool> widen_;  // stored widths still to be widened to a translated caption
    bool pending_ = false;
};

} // namespace veldramor::ui
