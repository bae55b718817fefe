// The main window: the outline on the left, the form file's text on the
// right, and the Open, Clear It and Save buttons below.
#pragma once

#include "LineList.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>

class Desktop;
class OutlineModel;
class OutlineView;
class QFrame;
class QPushButton;
class TextView;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The desktop answers the dialogs and shows messages; the real one when
    // none is given.
    explicit TForm1(std::shared_ptr<Desktop> desktop = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    const ::LineList& Lines() const { return *LineList; }
    std::size_t CountedLines() const { return LineCount; }

private slots:
    void btOpenClick();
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
    void Unload();
    std::size_t SelectedHeaderLine() const;
    bool HasSelectedEntry() const;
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
    std::string SaveDialog1FileName;

    std::size_t LineCount = 0;
    // Shared with the text view, which shows these very lines.
    std::shared_ptr<::LineList> LineList;

    std::shared_ptr<Desktop> desktop;
};

// The program's one window, while it exists.
extern TForm1* Form1;
