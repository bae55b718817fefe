// A desktop that answers dialogs from a script and records what the window
// showed or would have launched, so the window can be driven without a person.
#pragma once

#include "Desktop.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class FakeDesktop : public Desktop {
public:
    // The answers the next dialogs give, in order; nothing means "cancel".
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    // Answers to Confirm (nothing left means Cancel) and to AskToSave
    // (nothing left means Cancel); WhileAsked runs while a question is open,
    // as another program might.
    std::deque<bool> confirmAnswers;
    std::deque<SaveChoice> saveChoices;
    std::function<void()> whileAsked;
    // Answers to AskText; nothing left means Cancel.
    std::deque<std::optional<QString>> textAnswers;
    // Whether a file manager answers.
    bool fileManagerAnswers = true;
    // Plays the user in the window's own dialogs: fills the dialog in and
    // answers whether it was accepted. None cancels them.
    std::function<bool(QDialog&)> dialogAnswer;

    std::vector<std::string> openPresets;
    std::vector<std::string> savePresets;
    QStringList messages;
    QStringList errors;
    QStringList questions;
    std::vector<std::string> shownInFileManager;

    std::optional<std::string> OpenFileName(QWidget*, const std::string& preset) override
    {
        openPresets.push_back(preset);
        return Next(openAnswers);
    }
    std::optional<std::string> SaveFileName(QWidget*, const std::string& preset) override
    {
        savePresets.push_back(preset);
        return Next(saveAnswers);
    }
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    bool Confirm(QWidget*, const QString& question, const QString& action) override
    {
        Asked(question + QStringLiteral(" [") + action + QStringLiteral("/Cancel]"));
        return Next(confirmAnswers, false);
    }
    SaveChoice AskToSave(QWidget*, const QString& question) override
    {
        Asked(question);
        return Next(saveChoices, SaveChoice::Cancel);
    }
    std::optional<QString> AskText(QWidget*, const QString& title, const QString&, const QString&) override
    {
        Asked(title);
        // The text is taken out of its optional before it is returned: g++ 12
        // warns that a copied optional<QString> may be unset.
        const bool answered = !textAnswers.empty() && textAnswers.front().has_value();
        QString text = answered ? *textAnswers.front() : QString();
        if (!textAnswers.empty())
            textAnswers.pop_front();
        if (!answered)
            return std::nullopt;
        return text;
    }
    bool ShowInFileManager(const std::string& fileName) override
    {
        shownInFileManager.push_back(fileName);
        return fileManagerAnswers;
    }

    bool RunDialog(QDialog& dialog) override { return dialogAnswer && dialogAnswer(dialog); }

private:
    void Asked(const QString& question)
    {
        questions << question;
        if (whileAsked)
            whileAsked();
    }
    template <class Answer> static Answer Next(std::deque<Answer>& answers, Answer none = Answer())
    {
        if (answers.empty())
            return none;
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
