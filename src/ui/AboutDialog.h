// The About box: product name, file version and copyright from the executable's version block,
// and the key sequence that switches the main window's debug mode.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace veldramor::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the version block of the executable file once, here.
    explicit AboutDialog(const QString& executablePath, QWidget* parent = nullptr);

    // Called when the sequence matches (the main window toggles its debug mode).
    void setDebugToggle(std::function<void()> toggle) { debugToggle_ = std::move(toggle); }

    QString productText() const;
    QString versionText() const;
    QString copyrightText() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyTyped(const QString& text);

    QLabel* productNameLabel_;
    QLabel* versionLabel_;
    QLabel* copyrightLabel_;
    QPushButton* okButton_;
    QString typedKeys_;
    std::function<void()> debugToggle_;
};

} // namespace veldramor::ui
