// What the window asks of the desktop around it: the file dialogs, message
// boxes and the file manager. The window talks to this seam only, so that
// tests can answer in place of a person and record what would be launched.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

// The answers to "Save changes to FILE?".
enum class SaveChoice { Save, Discard, Cancel };

class Desktop {
public:
    virtual ~Desktop() = default;

    // The chosen file name as bytes, or nothing when the user cancels.
    virtual std::optional<std::string> OpenFileName(QWidget* owner, const std::string& preset) = 0;
    virtual std::optional<std::string> SaveFileName(QWidget* owner, const std::string& preset) = 0;

    // A plain message with an OK button.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // An error: the application's title, the error icon, OK.
    virtual void ShowError(QWidget* owner, const QString& text) = 0;

    // A question with two buttons: Action (for example "Overwrite") and
    // Cancel. True when the user chose Action.
    virtual bool Confirm(QWidget* owner, const QString& question, const QString& action) = 0;
    // A question answered by Save, Discard or Cancel.
    virtual SaveChoice AskToSave(QWidget* owner, const QString& question) = 0;

    // A line of text the user types (Find, Go to line); nothing on Cancel.
    virtual std::optional<QString> AskText(QWidget* owner, const QString& title, const QString& label,
                                           const QString& preset) = 0;

    // Shows the file's folder with the file selected, handing it to a file
    // manager without waiting for it. False when there was none to hand it
    // to, so that the window can say where the file is instead.
    virtual bool ShowInFileManager(const std::string& fileName) = 0;

    // Runs a dialog of the window's own until the user closes it; true when
    // the user accepted it.
    virtual bool RunDialog(QDialog& dialog) = 0;
};

// An error's message as the error display shows it: with a full stop added
// when its last character sorts above "." (so "Writing file error!" has none).
QString ErrorDisplayText(std::string_view message);

// The real dialogs, message boxes and file manager.
class QtDesktop : public Desktop {
public:
    std::optional<std::string> OpenFileName(QWidget* owner, const std::string& preset) override;
    std::optional<std::string> SaveFileName(QWidget* owner, const std::string& preset) override;
    void ShowMessage(QWidget* owner, const QString& text) override;
    void ShowError(QWidget* owner, const QString& text) override;
    bool Confirm(QWidget* owner, const QString& question, const QString& action) override;
    SaveChoice AskToSave(QWidget* owner, const QString& question) override;
    std::optional<QString> AskText(QWidget* owner, const QString& title, const QString& label,
                                   const QString& preset) override;
    bool ShowInFileManager(const std::string& fileName) override;
    bool RunDialog(QDialog& dialog) override;
};
