// The main window: the outline on the left, the form file's text on the
// right, and the Open, Clear It and Save buttons below.
#pragma once

#include "FileDiskTools.h"
#include "LineList.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class Desktop;
class OutlineModel;
class OutlineView;
class QFrame;
class QModelIndex;
class QPushButton;
class TextView;
struct LoadStatus;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The desktop answers the dialogs and shows messages; the real one when
    // none is given.
    explicit TForm1(std::shared_ptr<Desktop> desktop = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    const ::LineList& Lines() const { return *LineList; }
    std::size_t CountedLines() const { return LineCount; }

protected:
    // Unsaved clears are not dropped without asking.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void btOpenClick();
    void Tree1Change(const QModelIndex& current);
    void Tree1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Rich1MouseDown();

private:
    void FormCreate();
    void FormDestroy();
    void CreateComponents();
    void LayOut();
    void Connect();
    void LoadDfm(const std::string& fileName);
    void ShowLoadFailure(const std::string& fileName, const LoadStatus& status);
    void Unload();
    void MarkEntry(const QModelIndex& entry);
    void PlaceViewAt(std::size_t header);
    // True when the form was saved; false when the user cancelled or it failed.
    bool SaveForm();
    std::optional<FileStamp> SaveOver(const std::string& fileName);
    bool IsFileShown(const std::string& fileName, const std::optional<FileStamp>& onDisk) const;
    bool ConfirmOverwrite(const std::string& fileName);
    void ReportSaved(const std::string& fileName);
    bool FormCloseQuery();
    // Runs a command; an error that leaves it is shown, and the window goes on.
    template <class Command> void Handle(Command&& command);
    void ShowException(const char* message);

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    TextView* Rich1 = nullptr;
    OutlineView* Tree1 = nullptr;
    QPushButton* btOpen = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    OutlineModel* outline = nullptr;

    // The file of the form shown, as read or last saved: where Save goes
    // unless the user names another, and what the file was then.
    std::string SaveDialog1FileName;
    std::optional<FileStamp> DiskStamp;
    // Clears made since then.
    bool Modified = false;
    // The header index of the object marked (navy), which Clear It clears.
    // A press in the text takes the colours off but keeps the choice, as the
    // outline keeps its entry.
    std::optional<std::size_t> MarkedHeader;

    std::size_t LineCount = 0;
    // Shared with the text view, which shows these very lines.
    std::shared_ptr<::LineList> LineList;

    std::shared_ptr<Desktop> desktop;
};

// The program's one window, while it exists.
extern TForm1* Form1;
