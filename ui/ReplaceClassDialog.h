// "Replace class…": the new class for the chosen objects and the rules for
// their own properties (renamed, dropped, set), with the lines the
// replacement changes shown before it is applied. The dialog only asks: the
// window works the replacement out and applies it.
#pragma once

#include "ClassReplacement.h"
#include "DisplayText.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class ReplaceClassDialog : public QDialog {
    Q_OBJECT

public:
    // What is replaced, as the dialog names it ("3 objects of class TBitBtn");
    // the rules become bytes in the form's encoding.
    ReplaceClassDialog(const QString& chosen, TextEncoding encoding, QWidget* parent = nullptr);

    // The rules as given; none while one line of them can not be read, and
    // then RuleProblem says which.
    std::optional<ReplacementRules> Rules() const;
    QString RuleProblem() const { return problem_; }

    // The changed lines, or why there are none, as the window worked them out.
    void ShowChanges(const QString& changes, bool applicable);

    // The rules of a mapping file's pair, in place of those given so far.
    void FillFrom(const ReplacementRules& rules);
    // Why the mapping file the user chose gives no rules.
    void ShowMapProblem(const QString& problem);

signals:
    // The rules changed (after a short pause in the typing): the window
    // works out the changes anew.
    void rulesChanged();
    // The user asks to take the rules from a mapping file.
    void mapFileWanted();

private:
    void RulesEdited();

    QLineEdit* newClass_ = nullptr;
    QPlainTextEdit* renames_ = nullptr;
    QPlainTextEdit* drops_ = nullptr;
    QPlainTextEdit* sets_ = nullptr;
    QPlainTextEdit* changes_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QPushButton* replace_ = nullptr;
    QTimer* pause_ = nullptr;
    QString problem_;
    TextEncoding encoding_;
};
