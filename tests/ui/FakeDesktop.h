// A desktop that answers dialogs from a script and records what the window
// showed or would have launched, so the window can be driven without a person.
#pragma once

#include "Desktop.h"

#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class FakeDesktop : public Desktop {
public:
    // The answers the next dialogs give, in order; nothing means "cancel".
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;

    std::vector<std::string> openPresets;
    std::vector<std::string> savePresets;
    QStringList messages;
    QStringList errors;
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
    void ShowInFileManager(const std::string& fileName) override { shownInFileManager.push_back(fileName); }

private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
