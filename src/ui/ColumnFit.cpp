#include "ColumnFit.h"

#include "Language.h"
#include "ReportTable.h"

#include <QHeaderView>
#include <QTimer>

#include <algorithm>

namespace veldramor::ui {

std::vector<bool> StoredColumnWidths(const ProfileDocument& profile, const std::string& section,
                                     const std::string& keyWord, int count) {
    std::vector<bool> out(static_cast<size_t>(std::max(0, count)), false);
    for (int i = 0; i < count; ++i) {
        const std::string key = keyWord + std::to_string(i);
        // A key that is missing or not a number gives back whichever default is asked for.
        out[static_cast<size_t>(i)] =
            profile.ReadInt(section, key, 0) != 0 || profile.ReadInt(section, key, 1) != 1;
    }
    return out;
}

void FitColumnsNotStored(ReportTable* table, const ProfileDocument& settings,
                         std::initializer_list<const char*> sections, const std::string& keyWord) {
    const int count = table->reportModel()->columnCount();
    std::vector<bool> stored(static_cast<size_t>(count), false);
    for (const char* section : sections) {
        const std::vector<bool> in = StoredColumnWidths(settings, section, keyWord, count);
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = stored[i] || in[i];
    }
    new ColumnAutoFit(table, std::move(stored));
}

ColumnAutoFit::ColumnAutoFit(ReportTable* table, std::vector<bool> stored)
    : QObject(table), table_(table), fixed_(std::move(stored)) {
    const int columns = table_->reportModel()->columnCount();
    fixed_.resize(static_cast<size_t>(columns), false);
    for (const ReportColumn& c : table_->reportModel()->columns())
        minimum_.push_back(c.width);
    // The captions were laid out for the Japanese texts; the translated ones may need more room.
    const bool translated = InterfaceLanguage() != UiLanguage::Japanese;
    for (int i = 0; i < columns; ++i) {
        const bool widen = translated && fixed_[static_cast<size_t>(i)];
        if (widen)
            table_->setColumnWidth(i, std::max(table_->columnWidth(i),
                                               table_->horizontalHeader()->sectionSizeHint(i)));
        widen_.push_back(widen);
        given_.push_back(table_->columnWidth(i));
    }
    connect(table_->reportModel(), &QAbstractItemModel::rowsInserted, this,
            &ColumnAutoFit::scheduleFit);
    connect(table_->reportModel(), &QAbstractItemModel::modelReset, this,
            &ColumnAutoFit::scheduleFit);
}

int ColumnAutoFit::maxWidth() const {
    return table_->fontMetrics().horizontalAdvance(QChar(0x3042)) * 16;
}

void ColumnAutoFit::scheduleFit() {
    // Rows arrive one by one; one fit after the last of them.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        fitNow();
    });
}

void ColumnAutoFit::fitNow() {
    if (table_->reportModel()->rowCount() == 0)
        return;
    const int limit = maxWidth();
    for (size_t i = 0; i < fixed_.size(); ++i) {
        const int column = static_cast<int>(i);
        // A width that someone else has set since (the user's drag) is theirs from then on.
        if (!fixed_[i] && table_->columnWidth(column) != given_[i])
            fixed_[i] = true;
        // The table's own measure of its cells (public through the base class).
        const auto* view = static_cast<const QAbstractItemView*>(table_);
        const auto contents = [&] {
            return std::max(view->sizeHintForColumn(column),
                            table_->horizontalHeader()->sectionSizeHint(column));
        };
        if (widen_[i]) {
            widen_[i] = false;
            if (table_->columnWidth(column) == given_[i])
                table_->setColumnWidth(
                    column, std::max(given_[i], std::min(contents(), std::max(limit, given_[i]))));
            continue;
        }
        if (fixed_[i])
            continue;
        const int design = i < minimum_.size() ? minimum_[i] : 0;
        given_[i] = std::max(design, std::min(contents(), limit));
        table_->setColumnWidth(column, given_[i]);
    }
}

} // namespace veldramor::ui
